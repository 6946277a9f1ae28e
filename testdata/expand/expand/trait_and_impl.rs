// A trait with a default method and a required one, and its impl: the whole
// rewrite of the README example.
#[velkan]
pub trait Store {
    async fn load(&self, key: &str) -> Option<String>;
    async fn warm(&self) {
        self.load("a").await;
    }
    fn name(&self) -> &str;
}

#[velkan]
impl Store for Memory {
    async fn load(&self, key: &str) -> Option<String> {
        self.map.get(key).cloned()
    }
    fn name(&self) -> &str {
        "memory"
    }
}
// ---- expanded ----
pub trait Store {
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]
    fn load<'life0, 'life1, 'velkan>(&'life0 self, key: &'life1 str) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Option<String>> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        'life1: 'velkan,
        Self: 'velkan;
    #[must_use]
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn warm<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: ::core::marker::Sync + 'velkan
    {
        Box::pin(async move {
            let __self = self;
            let _: () = {
                __self.load("a").await;
            };
        })
    }
    fn name(&self) -> &str;
}

impl Store for Memory {
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn load<'life0, 'life1, 'velkan>(&'life0 self, key: &'life1 str) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Option<String> > + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        'life1: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<Option<String> > {
                #[allow(unreachable_code)]
                return __ret;
            }
            let __self = self;
            let __ret: Option<String> = {
                __self.map.get(key).cloned()
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
    fn name(&self) -> &str {
        "memory"
    }
}
