// Trait methods carry #[must_use]: a future that is dropped without being
// awaited is reported as an unused return value of the method, through a
// generic and through dyn. On a method that already has a #[must_use] with a
// reason, the bare one appended after it is the one the compiler shows.
#![deny(unused_must_use)]
use velkan::velkan;

#[velkan]
pub trait Notify {
    async fn notify(&self);

    #[must_use = "the flush does nothing unless awaited"]
    async fn flush(&self);
}

pub fn generic<N: Notify>(n: &N) {
    n.notify();
    n.flush();
}

pub fn object(n: &dyn Notify) {
    n.notify();
}
