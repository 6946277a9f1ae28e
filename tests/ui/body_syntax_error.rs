// A syntax error inside a method body is reported at its token: by velkan
// where it reads it, by rustc alone in a group velkan hands back unread.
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
