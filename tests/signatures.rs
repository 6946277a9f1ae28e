//! Signatures the rewriting must keep meaning the same: every receiver
//! form, generics with bounds and `#[cfg]`, elided, `'_` and trait-level
//! lifetimes, `impl Trait` arguments, and argument patterns.

#![deny(warnings)]

mod common;

use std::borrow::Cow;
use std::fmt::Display;
use std::pin::Pin;
use std::sync::Arc;

use common::{assert_send, block_on, yield_now};
use velkan::velkan;

/// One method per receiver form; a few have default bodies, whose futures
/// need `Sync` or `Send` of `Self` according to how they hold `self`.
#[velkan]
trait Counter {
    fn get(&self) -> u32;
    fn add(&mut self, n: u32);

    async fn shared(&self) -> u32;
    async fn exclusive(&mut self, n: u32) -> u32;
    async fn named<'a>(&'a self) -> u32;
    async fn owned(self) -> u32
    where
        Self: Sized;
    async fn boxed(self: Box<Self>) -> u32;
    async fn pinned(self: Pin<&mut Self>) -> u32;

    async fn shared_default(&self) -> u32 {
        self.shared().await + 100
    }

    async fn exclusive_default(&mut self) -> u32 {
        self.add(1);
        yield_now().await;
        self.exclusive(1).await
    }

    async fn owned_mut_default(mut self) -> u32
    where
        Self: Sized,
    {
        self.add(10);
        self.get()
    }

    async fn arc_default(self: Arc<Self>) -> u32 {
        yield_now().await;
        self.shared().await * 2
    }
}

struct Tally(u32);

#[velkan]
impl Counter for Tally {
    fn get(&self) -> u32 {
        self.0
    }

    fn add(&mut self, n: u32) {
        self.0 += n;
    }

    async fn shared(&self) -> u32 {
        self.0
    }

    async fn exclusive(&mut self, n: u32) -> u32 {
        self.0 += n;
        self.0
    }

    async fn named<'a>(&'a self) -> u32 {
        self.0 + 1
    }

    async fn owned(mut self) -> u32 {
        self.0 *= 3;
        self.0
    }

    async fn boxed(self: Box<Self>) -> u32 {
        let inner = *self;
        inner.0 + 1000
    }

    async fn pinned(mut self: Pin<&mut Self>) -> u32 {
        self.0 += 5;
        self.as_mut().get_mut().0
    }
}

#[test]
fn every_receiver_form() {
    let mut tally = Tally(1);
    assert_eq!(block_on(tally.shared()), 1);
    assert_eq!(block_on(tally.exclusive(2)), 3);
    assert_eq!(block_on(tally.named()), 4);
    assert_eq!(block_on(Pin::new(&mut tally).pinned()), 8);
    assert_eq!(block_on(tally.shared_default()), 108);
    assert_eq!(block_on(tally.exclusive_default()), 10);
    assert_eq!(block_on(Box::new(Tally(2)).boxed()), 1002);
    assert_eq!(block_on(Tally(2).owned()), 6);
    assert_eq!(block_on(Tally(2).owned_mut_default()), 12);
    assert_eq!(block_on(Arc::new(Tally(4)).arc_default()), 8);
}

#[test]
fn every_dispatchable_receiver_through_dyn() {
    let mut object: Box<dyn Counter + Send + Sync> = Box::new(Tally(1));
    let future = object.shared();
    assert_send(&future);
    assert_eq!(block_on(future), 1);
    assert_eq!(block_on(object.exclusive(1)), 2);
    assert_eq!(block_on(object.named()), 3);
    assert_eq!(block_on(object.shared_default()), 102);
    assert_eq!(block_on(object.exclusive_default()), 4);
    assert_eq!(block_on(object.boxed()), 1004);
    let mut pinned: Pin<Box<dyn Counter + Send + Sync>> = Box::pin(Tally(1));
    assert_eq!(block_on(pinned.as_mut().pinned()), 6);

    let shared: Arc<dyn Counter + Send + Sync> = Arc::new(Tally(7));
    let future = shared.arc_default();
    assert_send(&future);
    assert_eq!(block_on(future), 14);
}

/// Generic methods: bounds move to the where clause, `?Sized` and
/// lifetime and const parameters included; a parameter carrying `#[cfg]`
/// keeps its bounds in place, so a configured-out one takes them along.
#[velkan]
trait Render {
    async fn show<T: Display + Send>(&self, value: T) -> String;
    async fn measure<T: AsRef<str> + ?Sized + Sync>(&self, text: &T) -> usize;
    async fn longest<'a, 'b: 'a>(&self, a: &'a str, b: &'b str) -> &'a str;
    async fn repeat<const N: usize>(&self, byte: u8) -> [u8; N];
    async fn configured<#[cfg(test)] T: Display + Send, #[cfg(not(test))] U: NoSuchTrait>(
        &self,
        value: T,
    ) -> String;
    async fn sum<I>(&self, items: I) -> u32
    where
        I: IntoIterator<Item = u32> + Send,
        I::IntoIter: Send;
}

struct Renderer;

#[velkan]
impl Render for Renderer {
    async fn show<T: Display + Send>(&self, value: T) -> String {
        yield_now().await;
        format!("<{value}>")
    }

    async fn measure<T: AsRef<str> + ?Sized + Sync>(&self, text: &T) -> usize {
        text.as_ref().len()
    }

    async fn longest<'a, 'b: 'a>(&self, a: &'a str, b: &'b str) -> &'a str {
        if b.len() > a.len() {
            b
        } else {
            a
        }
    }

    async fn repeat<const N: usize>(&self, byte: u8) -> [u8; N] {
        [byte; N]
    }

    async fn configured<#[cfg(test)] T: Display + Send, #[cfg(not(test))] U: NoSuchTrait>(
        &self,
        value: T,
    ) -> String {
        value.to_string()
    }

    async fn sum<I>(&self, items: I) -> u32
    where
        I: IntoIterator<Item = u32> + Send,
        I::IntoIter: Send,
    {
        let mut total = 0;
        for item in items {
            yield_now().await;
            total += item;
        }
        total
    }
}

#[test]
fn generic_methods() {
    let r = Renderer;
    assert_eq!(block_on(r.show(3.5)), "<3.5>");
    assert_eq!(block_on(r.measure("four")), 4);
    assert_eq!(block_on(r.measure(&String::from("ab"))), 2);
    assert_eq!(block_on(r.longest("ab", "abc")), "abc");
    assert_eq!(block_on(r.repeat::<3>(7)), [7, 7, 7]);
    assert_eq!(block_on(r.configured(12)), "12");
    let future = r.sum(vec![1, 2, 3]);
    assert_send(&future);
    assert_eq!(block_on(future), 6);
}

/// `#[cfg]` on arguments: a configured-out argument disappears from the
/// trait, the impl and the body's rebindings alike.
#[velkan]
trait Options {
    async fn pick(
        &self,
        #[cfg(not(test))] gone: NoSuchType,
        #[cfg(test)] kept: u32,
        last: u32,
    ) -> u32;
}

#[velkan]
impl Options for Renderer {
    async fn pick(
        &self,
        #[cfg(not(test))] gone: NoSuchType,
        #[cfg(test)] kept: u32,
        last: u32,
    ) -> u32 {
        kept * 10 + last
    }
}

#[test]
fn cfg_on_arguments() {
    assert_eq!(block_on(Renderer.pick(4, 2)), 42);
}

/// Lifetimes: elided and `'_` ones get names of their own, the trait's
/// lifetime parameter is bounded where an argument names it, an elided
/// output lifetime still borrows from `self`, and `'static` stays itself.
#[velkan]
trait Tokens<'a> {
    async fn first(&self, input: &'a str) -> Option<&'a str>;
    async fn count(&self, text: Cow<'_, str>, sep: &char) -> usize;
    async fn label(&self) -> &str;
    async fn keep(&self, text: &'static str) -> &'static str;
    async fn nested(&self, words: &[&str], pick: &&str) -> usize;
}

struct Splitter {
    label: String,
}

#[velkan]
impl<'a> Tokens<'a> for Splitter {
    async fn first(&self, input: &'a str) -> Option<&'a str> {
        input.split(' ').next()
    }

    async fn count(&self, text: Cow<'_, str>, sep: &char) -> usize {
        yield_now().await;
        text.split(*sep).count()
    }

    async fn label(&self) -> &str {
        &self.label
    }

    async fn keep(&self, text: &'static str) -> &'static str {
        text
    }

    async fn nested(&self, words: &[&str], pick: &&str) -> usize {
        words.iter().filter(|w| *w == pick).count()
    }
}

#[test]
fn lifetimes() {
    let splitter = Splitter { label: "split".to_owned() };
    let input = String::from("one two");
    assert_eq!(block_on(splitter.first(&input)), Some("one"));
    assert_eq!(block_on(splitter.count(Cow::Borrowed("a,b,c"), &',')), 3);
    assert_eq!(block_on(splitter.label()), "split");
    let kept: &'static str = block_on(splitter.keep("static"));
    assert_eq!(kept, "static");
    assert_eq!(block_on(splitter.nested(&["x", "y", "x"], &"x")), 2);

    // Through `dyn`: the trait's lifetime is part of the object type.
    let object: &dyn Tokens<'_> = &splitter;
    assert_eq!(block_on(object.first(&input)), Some("one"));
}

/// `impl Trait` arguments: owned, behind `&` (where the added bound needs
/// parentheses), already parenthesized behind `&mut`, and nested.
trait Weigh: Sync {
    fn weight(&self) -> u32;
}

impl Weigh for u32 {
    fn weight(&self) -> u32 {
        *self
    }
}

#[velkan]
trait Scale {
    async fn owned(&self, item: impl Weigh + Send) -> u32;
    async fn shared(&self, item: &impl Weigh) -> u32;
    async fn exclusive(&self, items: &mut (impl Extend<u32> + Send)) -> u32;
    async fn many(&self, items: impl IntoIterator<Item = impl Weigh + Send> + Send) -> u32;
    async fn with(&self, item: u32, f: impl Fn(u32) -> u32 + Send) -> u32;
}

struct Balance;

#[velkan]
impl Scale for Balance {
    async fn owned(&self, item: impl Weigh + Send) -> u32 {
        yield_now().await;
        item.weight()
    }

    async fn shared(&self, item: &impl Weigh) -> u32 {
        yield_now().await;
        item.weight() * 2
    }

    async fn exclusive(&self, items: &mut (impl Extend<u32> + Send)) -> u32 {
        items.extend([1, 2]);
        2
    }

    async fn many(&self, items: impl IntoIterator<Item = impl Weigh + Send> + Send) -> u32 {
        items.into_iter().map(|item| item.weight()).sum()
    }

    async fn with(&self, item: u32, f: impl Fn(u32) -> u32 + Send) -> u32 {
        yield_now().await;
        f(item)
    }
}

#[test]
fn impl_trait_arguments() {
    let b = Balance;
    let future = b.owned(3_u32);
    assert_send(&future);
    assert_eq!(block_on(future), 3);
    let five = 5_u32;
    let future = b.shared(&five);
    assert_send(&future);
    assert_eq!(block_on(future), 10);
    let mut sink = vec![0];
    assert_eq!(block_on(b.exclusive(&mut sink)), 2);
    assert_eq!(sink, [0, 1, 2]);
    assert_eq!(block_on(b.many(vec![1_u32, 2, 3])), 6);
    let offset = 40;
    assert_eq!(block_on(b.with(2, move |x| x + offset)), 42);
}

/// Argument patterns: the trait declares plain names, the impl destructures,
/// rebinds mutably or by `ref`, ignores, or keeps a pattern behind `&`.
struct Point {
    x: i32,
    y: i32,
}

struct Meters(i32);

#[velkan]
trait Patterns {
    async fn tuple(&self, pair: (i32, i32)) -> i32;
    async fn structure(&self, point: Point, meters: Meters) -> i32;
    async fn ignored(&self, a: i32, b: i32, c: i32) -> i32;
    async fn mutable(&self, n: i32, pair: (i32, i32)) -> i32;
    async fn by_ref(&self, text: String, other: String) -> usize;
    async fn behind_ref(&self, pair: &(i32, i32), text: &str) -> i32;
    async fn slice(&self, items: [i32; 3]) -> i32;
    async fn associated((a, b): (i32, i32)) -> i32
    where
        Self: Sized,
    {
        yield_now().await;
        a - b
    }
}

struct Shapes;

#[velkan]
impl Patterns for Shapes {
    async fn tuple(&self, (a, b): (i32, i32)) -> i32 {
        yield_now().await;
        a * 10 + b
    }

    async fn structure(&self, Point { x, y: down }: Point, Meters(m): Meters) -> i32 {
        x + down + m
    }

    async fn ignored(&self, _: i32, b: i32, _: i32) -> i32 {
        b
    }

    async fn mutable(&self, mut n: i32, (mut a, b): (i32, i32)) -> i32 {
        n += 1;
        a += b;
        yield_now().await;
        n * a
    }

    async fn by_ref(&self, ref text: String, ref mut other: String) -> usize {
        // `ref` bindings keep their reference types in the rewritten body.
        let text: &String = text;
        let other: &mut String = other;
        other.push_str(text);
        other.len()
    }

    async fn behind_ref(&self, &(a, b): &(i32, i32), mut text: &str) -> i32 {
        text = text.trim();
        a + b + text.len() as i32
    }

    async fn slice(&self, [first, .., last]: [i32; 3]) -> i32 {
        first * last
    }
}

#[test]
fn argument_patterns() {
    let s = Shapes;
    assert_eq!(block_on(s.tuple((4, 2))), 42);
    assert_eq!(block_on(s.structure(Point { x: 1, y: 2 }, Meters(3))), 6);
    assert_eq!(block_on(s.ignored(1, 2, 3)), 2);
    assert_eq!(block_on(s.mutable(1, (2, 3))), 10);
    assert_eq!(block_on(s.by_ref("ab".to_owned(), "c".to_owned())), 3);
    assert_eq!(block_on(s.behind_ref(&(1, 2), "  xy ")), 5);
    assert_eq!(block_on(s.slice([2, 0, 5])), 10);
    assert_eq!(block_on(Shapes::associated((5, 3))), 2);
    let object: &dyn Patterns = &s;
    assert_eq!(block_on(object.tuple((1, 1))), 11);
}
