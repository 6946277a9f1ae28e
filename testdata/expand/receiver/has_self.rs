// A default body that names `Self` needs `Self: Send + 'velkan` even without
// a receiver; in an impl block only the signature counts.
#[velkan]
trait Make {
    async fn make() -> u32 {
        Self::build().await
    }
    async fn plain() -> u32 {
        Self { x: 1 };
        1
    }
}

#[velkan]
impl Make for S {
    async fn make() -> u32 {
        Self::build().await
    }
}
// ---- expanded ----
trait Make {
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn make<'velkan>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u32> + ::core::marker::Send + 'velkan>>
    where
        Self: ::core::marker::Send + 'velkan
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u32> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __ret: u32 = {
                Self::build().await
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn plain<'velkan>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u32> + ::core::marker::Send + 'velkan>> {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u32> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __ret: u32 = {
                Self {
                    x: 1
                };
                1
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}

impl Make for S {
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn make<'velkan>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u32> + ::core::marker::Send + 'velkan>> {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u32> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __ret: u32 = {
                Self::build().await
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
