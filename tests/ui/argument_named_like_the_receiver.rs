// The receiver is bound as `__self` in a rewritten body, and `self` there
// becomes `__self`: an argument or a binding in the body of that name would
// be mistaken for the receiver, so it is an error at the name, in whatever
// pattern binds it. A method without a receiver and a nested function may
// use it.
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

pub struct Other(u32);

#[velkan]
impl T for Other {
    async fn plain(&self, other: &S) -> u32 {
        fn nested(__self: u32) -> u32 {
            __self
        }
        let __self = other;
        nested(self.0) + __self.0
    }
}

fn main() {}
