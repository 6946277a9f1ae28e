#[velkan]
trait Gen<T>: Sync where T: Send {
    type Out;
    const N: usize;
    async fn by_value(self, t: T) -> Self::Out where Self: Sized;
    async fn dyn_arg(&self, f: &dyn Fn(&T) -> bool, g: impl AsRef<str>) {}
    async fn nested(&self) -> Box<dyn Future<Output = ()> + '_> { Box::new(async {}) }
    async fn mac(&self) { println!("{}", self::X); m!(self); }
}
