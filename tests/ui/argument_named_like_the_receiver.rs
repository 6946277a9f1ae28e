// The receiver is bound as `__self` in a rewritten body: an argument of
// that name would be shadowed by it, so it is an error at the argument, in
// whatever pattern binds it, while a method without a receiver may use it.
use velkan::velkan;

pub struct S(u32);

#[velkan]
pub trait T {
    async fn plain(&self, __self: &S) -> u32;
    async fn nested(&self, (a, __self): (u32, u32)) -> u32 {
        a + __self
    }
    async fn no_receiver(__self: u32) -> u32 {
        __self
    }
}

#[velkan]
impl T for S {
    async fn plain(&self, __self: &S) -> u32 {
        self.0 + __self.0
    }
}

fn main() {}
