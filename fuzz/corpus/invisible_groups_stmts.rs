// Fragments of every kind in statements, patterns and paths; `$( ... )` is
// an invisible group.
#[velkan]
impl $(a::Tr<$(u8)>) for $(S) {
    $(type Out = $(Box<dyn $(Fn() -> u64) + Send>);)
    async fn run(&self, $(x): $(u32), $((a, b)): $((u8, u8))) -> $(u32) {
        $(let y = $(x) + $(a as u32););
        let $(Some(z)) = $(Some(y)) else { return $(0) };
        if $(z > 1) { $(self.k)($(z)) } else $({ $(2) })
    }
    async fn path(&self) -> $(<S as $(Tr)>::Out) {
        $(S)::new() $(.field) ; $(m!(self)) ; $($(vec![1]).len()) as $(u32)
    }
}
#[velkan(?Send)]
$(#[doc = "x"] trait T { async fn f(&self) -> $(&'static str) { $("lit") } })
