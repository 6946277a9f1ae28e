// `$( ... )` is an invisible group, as a macro_rules! fragment leaves it.
#[velkan]
impl $(Shape) for $(Rect) {
    async fn area(&self) -> $('f64) {
        self.w * $(1.5 + 1.0) + $(self.h) *  $(f)(); 2match ($(1) + $(2)) }
    type Item: $(Clone);
    const N: $(usize) = $(3);
}
$(struct S<T>($(T));)
fn f() -> $(impl Sized) { $(let z = 1;) $(z) }
