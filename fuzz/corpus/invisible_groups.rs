// `$( ... )` is an invisible group, as a macro_rules! fragment leaves it.
#[velkan]
impl $(Shape) for $(Rect) {
    async fn area(&self) -> $(f64) {
        self.w * $(1.0 + 1.0) + $(self.h) * $(-$(2.0))
    }
    async fn name<$('a)>(&$('a) self, s: &$('a) str) -> &$('a) str
    where
        Self: $('a),
    {
        format!("{}", $(s.len() + 1)); let x = $(1 + 2) * 3; $(x)
    }
    async fn call(&self, f: &$(dyn Fn() -> u64 + Sync)) -> $(Vec<u8>) {
        let $(mut y) = $(f)(); match y { $(0) => $({ 1 }), _ => 2 }; $(vec![])
    }
    $(async fn inner(&self) {})
}
#[velkan]
$(pub) trait Store: $(Send) + $(Sync) {
    async fn load(&self, key: $(&str)) -> $(Option<$(Vec<u8>)>);
    #[$(inline)] async fn all(&self) -> u32 { $($(1) + $(2)) }
    type Item: $(Clone);
    const N: $(usize) = $(3);
}
$(struct S<T>($(T));)
fn f() -> $(impl Sized) { $(let z = 1;) $(z) }
