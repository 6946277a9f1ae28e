//! Traits with `async fn` used as trait objects: through `Box` and `Arc`,
//! with `Send` futures (moved to another thread) and with `?Send` futures
//! that hold an `Rc` across an `.await`; default bodies, blanket impls,
//! `unsafe` traits, and associated items beside the async methods.

#![deny(warnings)]

mod common;

use std::cell::Cell;
use std::collections::HashMap;
use std::rc::Rc;
use std::sync::Arc;

use common::{assert_send, block_on, yield_now};
use velkan::velkan;

/// A key-value store; `describe` is a default body that awaits a required
/// method, calls a plain method through `Self::` and suspends in between.
#[velkan]
trait Store {
    fn name(&self) -> String;

    async fn load(&self, key: &str) -> Option<String>;

    async fn describe(&self, key: &str) -> String {
        let value = self.load(key).await;
        yield_now().await;
        let value = value.unwrap_or_else(|| "-".to_owned());
        format!("{}[{key}] = {value}", Self::name(self))
    }
}

struct Memory(HashMap<String, String>);

#[velkan]
impl Store for Memory {
    fn name(&self) -> String {
        "memory".to_owned()
    }

    async fn load(&self, key: &str) -> Option<String> {
        yield_now().await;
        self.0.get(key).cloned()
    }
}

/// Overrides the default body; its future holds a `String` across an await.
struct Upper;

#[velkan]
impl Store for Upper {
    fn name(&self) -> String {
        "upper".to_owned()
    }

    async fn load(&self, key: &str) -> Option<String> {
        Some(key.to_uppercase())
    }

    async fn describe(&self, key: &str) -> String {
        let loaded = self.load(key).await.unwrap_or_default();
        yield_now().await;
        format!("{loaded}!")
    }
}

fn memory() -> Memory {
    Memory(HashMap::from([("a".to_owned(), "1".to_owned())]))
}

#[test]
fn boxed_trait_objects_dispatch_to_each_impl() {
    // `describe` has a default body taking `&self`, so its future needs
    // `Self: Sync`, and so the object type names `Sync`.
    let stores: Vec<Box<dyn Store + Sync>> = vec![Box::new(memory()), Box::new(Upper)];
    let described: Vec<String> = stores.iter().map(|s| block_on(s.describe("a"))).collect();
    assert_eq!(described, ["memory[a] = 1", "A!"]);
    assert_eq!(block_on(stores[0].load("b")), None);
}

#[test]
fn futures_are_send_and_run_on_another_thread() {
    let store: Arc<dyn Store + Send + Sync> = Arc::new(memory());
    let load = store.load("a");
    assert_send(&load);
    let describe = store.describe("zz");
    assert_send(&describe);
    assert_eq!(block_on(load).as_deref(), Some("1"));

    // The boxed future itself crosses the thread boundary; it borrows the
    // local `store`, so it runs on a scoped thread.
    let described = std::thread::scope(|scope| scope.spawn(move || block_on(describe)).join());
    assert_eq!(described.unwrap(), "memory[zz] = -");

    // An owned future built from an `Arc` clone runs on a detached thread.
    let owned = Arc::clone(&store);
    let joined = std::thread::spawn(move || block_on(async move { owned.describe("a").await }));
    assert_eq!(joined.join().unwrap(), "memory[a] = 1");
}

/// Futures of a `?Send` trait may hold non-`Send` values, and a default
/// body taking `&self` must not demand `Self: Sync`: the impl below is
/// neither `Send` nor `Sync`, and it is used as a plain `dyn Local`.
#[velkan(?Send)]
trait Local {
    async fn bump(&self) -> u32;

    async fn bump_twice(&self) -> u32 {
        let shared = Rc::new(self.bump().await);
        yield_now().await;
        *shared + self.bump().await
    }
}

struct Ticks(Rc<Cell<u32>>);

#[velkan(?Send)]
impl Local for Ticks {
    async fn bump(&self) -> u32 {
        let held = Rc::clone(&self.0);
        yield_now().await;
        held.set(held.get() + 1);
        held.get()
    }
}

#[test]
fn not_send_futures_hold_rc_across_await() {
    let counter = Rc::new(Cell::new(0));
    let local: Box<dyn Local> = Box::new(Ticks(Rc::clone(&counter)));
    assert_eq!(block_on(local.bump()), 1);
    assert_eq!(block_on(local.bump_twice()), 2 + 3);
    let shared: Rc<dyn Local> = Rc::new(Ticks(Rc::clone(&counter)));
    assert_eq!(block_on(shared.bump()), 4);
}

/// A trait whose supertraits already promise `Send + Sync`: a default body
/// taking `self: Arc<Self>` works on `Arc<dyn Service>` without naming the
/// auto traits on the object type, and its future may leave the thread.
#[velkan]
trait Service: Send + Sync {
    async fn call(&self, request: u32) -> u32;

    async fn call_owned(self: Arc<Self>, request: u32) -> u32 {
        let first = self.call(request).await;
        yield_now().await;
        self.call(first).await
    }
}

struct Doubler;

#[velkan]
impl Service for Doubler {
    async fn call(&self, request: u32) -> u32 {
        request * 2
    }
}

#[test]
fn arc_receiver_on_arc_trait_object() {
    let service: Arc<dyn Service> = Arc::new(Doubler);
    let future = Arc::clone(&service).call_owned(5);
    assert_send(&future);
    assert_eq!(std::thread::spawn(move || block_on(future)).join().unwrap(), 20);
    assert_eq!(Arc::strong_count(&service), 1);
}

/// A generic impl with a lifetime of its own that forwards to any store,
/// and a blanket impl for every displayable type.
struct Prefixed<'a, S: ?Sized>(&'a S);

#[velkan]
impl<'a, S> Store for Prefixed<'a, S>
where
    S: Store + Sync + ?Sized,
{
    fn name(&self) -> String {
        format!("prefixed {}", self.0.name())
    }

    async fn load(&self, key: &str) -> Option<String> {
        self.0.load(key).await.map(|value| format!("<{value}>"))
    }
}

#[velkan]
trait Named {
    async fn named(&self, prefix: &str) -> String;
}

#[velkan]
impl<T: std::fmt::Display + Sync + ?Sized> Named for T {
    async fn named(&self, prefix: &str) -> String {
        format!("{prefix}{self}")
    }
}

#[test]
fn generic_and_blanket_impls() {
    let inner: Box<dyn Store + Sync> = Box::new(memory());
    let outer: Box<dyn Store + Sync + '_> = Box::new(Prefixed(&*inner));
    assert_eq!(block_on(outer.describe("a")), "prefixed memory[a] = <1>");
    let twice = Prefixed(&Prefixed(&Upper));
    assert_eq!(block_on(twice.load("k")).as_deref(), Some("<<K>>"));

    let named: &dyn Named = &7_u8;
    assert_eq!(block_on(named.named("#")), "#7");
    assert_eq!(block_on("str".named("&")), "&str");
}

/// Associated consts and types beside async methods (the trait is used
/// through generics, since associated items make it unfit for `dyn`).
#[velkan]
trait Codec {
    const NAME: &'static str;
    type Item: Send;

    async fn decode(&self, raw: &[u8]) -> Option<Self::Item>;

    async fn decode_all(&self, chunks: Vec<Vec<u8>>) -> (usize, &'static str)
    where
        Self::Item: Send,
    {
        let mut count = 0;
        for chunk in &chunks {
            if self.decode(chunk).await.is_some() {
                count += 1;
            }
        }
        (count, Self::NAME)
    }
}

struct Digits;

#[velkan]
impl Codec for Digits {
    const NAME: &'static str = "digits";
    type Item = u32;

    async fn decode(&self, raw: &[u8]) -> Option<u32> {
        std::str::from_utf8(raw).ok()?.parse().ok()
    }
}

#[test]
fn associated_items_beside_async_methods() {
    async fn both<C: Codec + Sync>(codec: &C) -> (Option<C::Item>, (usize, &'static str)) {
        let one = codec.decode(b"42").await;
        let all = codec.decode_all(vec![b"1".to_vec(), b"x".to_vec(), b"3".to_vec()]).await;
        (one, all)
    }
    let future = both(&Digits);
    assert_send(&future);
    assert_eq!(block_on(future), (Some(42), (2, "digits")));
}

/// A default body of an associated function: only the body names `Self`,
/// and it holds values of `Self` across an await, so the future needs
/// `Self: Send` although the signature never mentions `Self`.
#[velkan]
trait Factory {
    fn build(id: u32) -> Box<Self>;
    fn id(&self) -> u32;

    async fn build_all(count: u32) -> u32 {
        let mut built = Vec::new();
        for id in 0..count {
            built.push(Self::build(id));
            yield_now().await;
        }
        built.iter().map(|part| part.id()).sum()
    }
}

struct Part(u32);

#[velkan]
impl Factory for Part {
    fn build(id: u32) -> Box<Self> {
        Box::new(Part(id))
    }

    fn id(&self) -> u32 {
        self.0
    }
}

#[test]
fn default_body_of_associated_function_uses_self() {
    let future = Part::build_all(4);
    assert_send(&future);
    assert_eq!(block_on(future), 6);
}

/// # Safety
/// `checksum` must return the sum of the bytes.
#[velkan]
unsafe trait Checked {
    async fn checksum(&self, bytes: &[u8]) -> u32;
}

struct Summer;

// SAFETY: `checksum` sums the bytes.
#[velkan]
unsafe impl Checked for Summer {
    async fn checksum(&self, bytes: &[u8]) -> u32 {
        bytes.iter().map(|&b| u32::from(b)).sum()
    }
}

#[test]
fn unsafe_trait_and_impl() {
    let checked: Box<dyn Checked> = Box::new(Summer);
    assert_eq!(block_on(checked.checksum(&[1, 2, 250])), 253);
}
