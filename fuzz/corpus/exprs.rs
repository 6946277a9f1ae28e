fn main() {
    let x = 1 + 2 * 3 - -4 as i64 >> 2;
    let y = if x > 0 { x } else if let Some(z) = w { z } else { 0 };
    let c = |a: u8, b| -> u8 { a..=b; a.0.1 + b };
    match v { Some(ref mut a) | None if a > 0 => {}, [first, .., last] => (), _ => return }
    'outer: loop { while let Ok(n) = it.next()? { break 'outer n.await; } }
    let s = S { a, b: 2, ..Default::default() };
    unsafe { *p = &mut &&x; }
    let v: Vec<Vec<u8>> = vec![vec![1u8; 3]; 2];
    x >>= 1; x <<= 2; let _ = async move { y }.await;
}
