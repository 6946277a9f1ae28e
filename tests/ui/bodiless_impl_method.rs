// An async fn without a body in an impl block comes out rewritten but still
// without a body, and the compiler reports the missing body at the method.
use velkan::velkan;

#[velkan]
pub trait Fetch {
    async fn fetch(&self, key: &str) -> Option<u32>;
}

pub struct Remote;

#[velkan]
impl Fetch for Remote {
    #[inline]
    async fn fetch(&self, key: &str) -> Option<u32>;
}
