// Inferred bounds on `Self` for default methods, and supertraits that
// already provide them (only `Send`, `Sync` and the `std`/`core::marker`
// paths are recognised).
#[velkan]
trait Shared: Sync {
    async fn a(&self) {}
    async fn b(self: Arc<Self>) {}
    async fn c(&mut self) {}
}

#[velkan]
trait Owned: marker::Sync + 'static {
    async fn a(&self) {}
    async fn b(self: std::sync::Arc<Self>) {}
    async fn c(self: Box<Self>) {}
    async fn d() -> Self;
}
// ---- expanded ----
trait Shared: Sync {
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn a<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            let __self = self;
            let _: () = {};
        })
    }
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn b<'velkan>(self: Arc<Self>) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        Self: ::core::marker::Send + 'velkan
    {
        Box::pin(async move {
            let __self = self;
            let _: () = {};
        })
    }
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn c<'life0, 'velkan>(&'life0 mut self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: ::core::marker::Send + 'velkan
    {
        Box::pin(async move {
            let mut __self = self;
            let _: () = {};
        })
    }
}

trait Owned: marker::Sync + 'static {
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn a<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: ::core::marker::Sync + 'velkan
    {
        Box::pin(async move {
            let __self = self;
            let _: () = {};
        })
    }
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn b<'velkan>(self: std::sync::Arc<Self>) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        Self: ::core::marker::Sync + ::core::marker::Send + 'velkan
    {
        Box::pin(async move {
            let __self = self;
            let _: () = {};
        })
    }
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn c<'velkan>(self: Box<Self>) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        Self: ::core::marker::Send + 'velkan
    {
        Box::pin(async move {
            let __self = self;
            let _: () = {};
        })
    }
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn d<'velkan>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Self> + ::core::marker::Send + 'velkan>>
    where
        Self: 'velkan;
}
