fn f<T, 'a, const N: usize = { fn g<U, 'b,>() {} 1 }, 'c>() {}
trait A<X, 'y,> { fn z<Q, 'q>(); }
impl<const C: u8, 'k> A<'k> for B {}
