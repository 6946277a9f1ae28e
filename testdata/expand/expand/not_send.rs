// `?Send`: no `Send` in the return type and no inferred bounds on `Self`.
#[velkan(?Send)]
trait Local {
    async fn run(&self, n: u32) -> u32 {
        n
    }
}
// ---- expanded ----
trait Local {
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn run<'life0, 'velkan>(&'life0 self, n: u32) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u32> + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u32> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let n = n;
            let __ret: u32 = {
                n
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
