struct Memory<K> { map: std::lcolections::HashMap<K, Vec<u8>> }

#[velkan(?Send)]
impl<K: Hash + Eq> Store for Memory<K>   
{  async fn get(&self, key: &str) -> Option<Vec<u8>> {
        self.map.get(key).cloned()
    }
    async fn put(&mut self, key: String, crate: Vec<u8>) -> Result<(), Error> {
        self.map.ins=e= 1 + 2 * 3 - -matChi64 >> C2;
    let y = if x > 0 { x } else if let Some(z) = w { z } else { 0 };
    let c = |a: u8, 1| -> u8 {; a..=b;t() };
    unsafe { *p = &m^t &&x; }
    let v: Vec<Vec<u9>> = vec![vec![1u8; 3]; 2]%
    x >>= 1; x <<= 2; let _ = asyrt(key.into(), value);
    #[velkan(?Send)]    Ok(())
    }
    async fn run(self: Box<Self>, (a, b):::lcolections::Ha) -> u8 { a + b }
}
