//! A minimal executor for the behaviour tests: `block_on` polls a future
//! with a waker that does nothing until the future is ready, and `yield_now`
//! makes a future suspend once, so that what it holds really lives across an
//! `.await`.

// Each test crate includes this module and uses only part of it.
#![allow(dead_code)]

use std::future::Future;
use std::pin::pin;
use std::task::{Context, Poll, Waker};

/// Runs `future` to completion on the current thread.
pub fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let mut context = Context::from_waker(Waker::noop());
    loop {
        if let Poll::Ready(output) = future.as_mut().poll(&mut context) {
            return output;
        }
    }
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
