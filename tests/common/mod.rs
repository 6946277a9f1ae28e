//! A minimal executor for the behaviour tests: `block_on` polls a future
//! with a waker that does nothing until the future is ready, and `yield_now`
//! makes a future suspend once, so that what it holds really lives across an
//! `.await`.

// Each test crate includes this module and uses only part of it.
#![allow(dead_code)]

use std::future::Future;
use std::task::{Context, Poll, RawWaker, RawWakerVTable, Waker};

/// Runs `future` to completion on the current thread.
pub fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = Box::pin(future);
    let waker = noop_waker();
    let mut context = Context::from_waker(&waker);
    loop {
        if let Poll::Ready(output) = future.as_mut().poll(&mut context) {
            return output;
        }
    }
}

/// A waker whose wake does nothing (`Waker::noop` needs a newer toolchain
/// than the crate's minimum).
fn noop_waker() -> Waker {
    fn clone(_: *const ()) -> RawWaker {
        RawWaker::new(std::ptr::null(), &VTABLE)
    }
    fn ignore(_: *const ()) {}
    static VTABLE: RawWakerVTable = RawWakerVTable::new(clone, ignore, ignore, ignore);
    // SAFETY: every function of the table ignores the (null) data pointer.
    unsafe { Waker::from_raw(clone(std::ptr::null())) }
}

/// Returns `Pending` on the first poll and `Ready` on the second.
pub async fn yield_now() {
    struct YieldOnce(bool);
    impl Future for YieldOnce {
        type Output = ();
        fn poll(mut self: std::pin::Pin<&mut Self>, _: &mut Context<'_>) -> Poll<()> {
            if self.0 {
                Poll::Ready(())
            } else {
                self.0 = true;
                Poll::Pending
            }
        }
    }
    YieldOnce(false).await
}

/// Compiles only if the value is `Send`.
pub fn assert_send<T: Send>(_: &T) {}
