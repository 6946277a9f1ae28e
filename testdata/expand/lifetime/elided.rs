// Elided and `'_` lifetimes of the arguments get names in order; explicit
// ones of the impl block are bounded; bounds and the return type are left
// alone.
#[velkan]
impl<'a, 'b, T> Tr<'a> for S<'a, 'b, T> {
    async fn f(&self, a: &str, b: &'_ str, c: &'a str, d: Wrapper<'_, &u8>, e: Box<dyn Fn(&u8) + '_>) -> &'b str {
        c
    }
}
// ---- expanded ----
impl<'a, 'b, T> Tr<'a> for S<'a, 'b, T> {
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn f<'life0, 'life1, 'life2, 'life3, 'life4, 'life5, 'velkan>(&'life0 self, a: &'life1 str, b: &'life2 str, c: &'a str, d: Wrapper<'life3, &'life4 u8>, e: Box<dyn Fn(&'life5 u8) + '_>) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = &'b str> + ::core::marker::Send + 'velkan>>
    where
        'a: 'velkan,
        'life0: 'velkan,
        'life1: 'velkan,
        'life2: 'velkan,
        'life3: 'velkan,
        'life4: 'velkan,
        'life5: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::< &'b str> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let d = d;
            let e = e;
            let __ret: &'b str = {
                c
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
