// Methods of an impl block that end in `;` are kept as raw tokens by the
// parser; the async ones get their signature rewritten, the others and
// anything that is not a method stay exactly as written.
#[velkan]
impl Tr for S {
    #[doc = "declared"]
    pub default async fn f(&self, x: u8) -> u8;
    fn g(&self);
    async fn h(&self);
}
// ---- expanded ----
impl Tr for S {
    #[doc = "declared"]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    pub default fn f<'life0, 'velkan>(&'life0 self, x: u8) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan;
    fn g(&self);
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn h<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan;
}
