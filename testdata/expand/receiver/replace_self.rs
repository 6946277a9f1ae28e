// `self` becomes `__self` in the body: in closures, in macros without `fn`,
// in `macro_rules!` definitions; not in nested items, not in macros that
// contain `fn`, not in paths of two or more segments (in macros neither),
// not in literals.
#[velkan]
impl Tr for S {
    async fn f(&mut self, v: Vec<u8>) -> usize {
        let c = move || self.len() + 1;
        log!(self.name, "self", self::helper());
        macro_rules! get {
            () => { self.y };
        }
        m!(fn g(&self) {});
        self::util::h(&mut *self);
        impl Cache {
            fn get(&self) -> u32 { self.0 }
        }
        vec![self.a, self.b].len() + c()
    }
}
// ---- expanded ----
impl Tr for S {
    #[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, clippy::used_underscore_binding)]
    fn f<'life0, 'velkan>(&'life0 mut self, v: Vec<u8>) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = usize> + ::core::marker::Send + 'velkan>>
    where
        'life0: 'velkan,
        Self: 'velkan
    {
        Box::pin(async move {
            if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<usize> {
                #[allow(unreachable_code)]
                return __ret;
            }
            let mut __self = self;
            let v = v;
            let __ret: usize = {
                let c = move || __self.len() + 1;
                log!(__self.name, "self", self::helper());
                macro_rules! get {
                    () => {
                        __self.y
                    };
                }
                m!(fn g(&self) {});
                self::util::h(&mut *__self);
                impl Cache {
                    fn get(&self) -> u32 {
                        self.0
                    }
                }
                vec![__self.a, __self.b].len() + c()
            };
            #[allow(unreachable_code)]
            __ret
        })
    }
}
