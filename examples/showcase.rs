//! An async trait used as a trait object.
//!
//! `Fetch` has `async fn` methods, one of them with a default body. With
//! `#[velkan]` on the trait and on each impl, every `async fn` returns a
//! pinned, boxed future, so the trait works as `Box<dyn Fetch>` and
//! `Arc<dyn Fetch>`, and the futures are `Send`: one of them is awaited on
//! another thread. The futures run on the tiny executor at the bottom.
//!
//! Run it with `cargo run --example showcase`.

use std::collections::HashMap;
use std::future::Future;
use std::sync::Arc;
use std::task::{Context, Poll, RawWaker, RawWakerVTable, Waker};

use velkan::velkan;

/// A source of values by key.
#[velkan]
trait Fetch: Send + Sync {
    fn name(&self) -> &str;

    async fn fetch(&self, key: &str) -> Option<String>;

    /// Fetches several keys one after another; missing ones read "?".
    async fn fetch_all(&self, keys: &[&str]) -> Vec<String> {
        let mut values = Vec::new();
        for key in keys {
            values.push(self.fetch(key).await.unwrap_or_else(|| "?".to_owned()));
        }
        values
    }
}

/// Values kept in memory.
struct Memory {
    entries: HashMap<&'static str, &'static str>,
}

#[velkan]
impl Fetch for Memory {
    fn name(&self) -> &str {
        "memory"
    }

    async fn fetch(&self, key: &str) -> Option<String> {
        self.entries.get(key).map(|value| value.to_string())
    }
}

/// Values computed from the key, with a fallback source for the keys it
/// cannot compute.
struct Computed {
    fallback: Arc<dyn Fetch>,
}

#[velkan]
impl Fetch for Computed {
    fn name(&self) -> &str {
        "computed"
    }

    async fn fetch(&self, key: &str) -> Option<String> {
        match key.strip_prefix("len:") {
            Some(word) => Some(word.len().to_string()),
            None => self.fallback.fetch(key).await,
        }
    }
}

fn main() {
    let memory: Arc<dyn Fetch> =
        Arc::new(Memory { entries: HashMap::from([("lang", "Rust"), ("engine", "C++20")]) });
    let sources: Vec<Box<dyn Fetch>> = vec![
        Box::new(Memory { entries: HashMap::from([("lang", "Rust")]) }),
        Box::new(Computed { fallback: Arc::clone(&memory) }),
    ];

    let keys = ["lang", "engine", "len:velkan"];
    for source in &sources {
        let values = block_on(source.fetch_all(&keys));
        println!("{:>8}: {}", source.name(), values.join(", "));
    }

    // The futures are Send: this one is created here and awaited on
    // another thread.
    let shared = Arc::clone(&memory);
    let remote = std::thread::spawn(move || block_on(async move { shared.fetch("engine").await }));
    println!("  thread: engine = {}", remote.join().unwrap().unwrap_or_default());
}

/// Polls a future to completion on this thread; the futures here never
/// wait for anything outside, so a waker that does nothing suffices.
fn block_on<F: Future>(future: F) -> F::Output {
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
