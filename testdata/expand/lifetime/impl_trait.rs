// `impl Trait` arguments outlive `'velkan`; behind `&`, `*` and a fn-pointer
// arrow they are parenthesized first.
#[velkan]
trait Sink {
    async fn take(
        &self,
        a: impl AsRef<str>,
        b: &impl Display,
        c: *const impl Sized,
        d: fn() -> impl Sized,
        e: Vec<impl Iterator<Item = impl Debug>>,
    );
}
// ---- expanded ----
trait Sink {
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn take<'life0, 'life1, 'velkan>(&'life0 self, a: impl 'velkan + AsRef<str>, b: &'life1 (impl 'velkan + Display), c: *const (impl 'velkan + Sized), d: fn() -> (impl 'velkan + Sized), e: Vec<impl 'velkan + Iterator<Item = impl 'velkan + Debug>>,) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        'life1: 'velkan,
        Self: 'velkan;
}
