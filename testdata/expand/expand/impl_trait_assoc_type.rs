// A return type naming an `impl Trait` associated type gets no `__ret`
// binding; without arguments the statements go straight into the async
// block. The associated type may follow the methods.
#[velkan]
impl Source for Numbers {
    async fn open(&self) -> Self::Stream {
        make(self)
    }
    async fn fresh() -> Self::Stream {
        let x = 1;
        make_from(x)
    }
    type Stream = impl Iterator<Item = u32>;
    async fn other(&self) -> impl Iterator<Item = u32> {
        0..3
    }
}
// ---- expanded ----
impl Source for Numbers {
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn open<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Self::Stream> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            let __self = self;
            {
                make(__self)
            }
        })
    }
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn fresh<'velkan>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Self::Stream> + ::core::marker::Send + 'velkan>>
    where
        Self: 'velkan
    {
        Box::pin(async move {
            let x = 1;
            make_from(x)
        })
    }
    type Stream = impl Iterator<Item = u32>;
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn other<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = impl Iterator<Item = u32> > + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<_> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: _ = {
                0..3
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
