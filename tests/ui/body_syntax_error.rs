// A syntax error inside a method body is reported at its token, in a
// trait's default body and in an impl alike.
use velkan::velkan;

#[velkan]
pub trait Broken {
    async fn f(&self) -> u32 {
        let x = ;
        x
    }
}

pub struct S;

#[velkan]
impl Broken for S {
    async fn f(&self) -> u32 {
        (1 + 2 *)
    }
}
