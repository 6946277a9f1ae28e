//! Bodies the rewriting must keep meaning the same: early `return` and `?`
//! (with the coercions the declared return type allows), `self` in
//! closures, async blocks, macro invocations and local `macro_rules!`,
//! nested items with a `self` of their own, paths through `self::` and
//! `super::`, impls written by a `macro_rules!`, and `impl Trait` returns.

#![deny(warnings)]

mod common;

use std::error::Error;
use std::fmt::{Debug, Display};
use std::num::ParseIntError;
use std::sync::atomic::{AtomicU32, Ordering};
use std::sync::Mutex;

use common::{assert_send, block_on, yield_now};
use velkan::velkan;

#[velkan]
trait Parse {
    async fn parse(&self, text: &str) -> Result<u32, String>;
    async fn parse_boxed(&self, text: String) -> Result<u32, Box<dyn Error + Send + Sync>>;
    async fn pick(&self, n: u32) -> Box<dyn Display + Send>;
    async fn record(&self, line: &str);
    async fn unsupported(&self) -> u32;
}

struct Scaled {
    scale: u32,
    lines: Mutex<Vec<String>>,
}

#[velkan]
impl Parse for Scaled {
    async fn parse(&self, text: &str) -> Result<u32, String> {
        if text.is_empty() {
            return Err("empty".to_owned());
        }
        let n: u32 = text.trim().parse().map_err(|e: ParseIntError| e.to_string())?;
        yield_now().await;
        Ok(n * self.scale)
    }

    async fn parse_boxed(&self, text: String) -> Result<u32, Box<dyn Error + Send + Sync>> {
        // `?` converts the error into the declared one.
        let n: u32 = text.parse()?;
        Ok(n + self.scale)
    }

    async fn pick(&self, n: u32) -> Box<dyn Display + Send> {
        // Both the early return and the tail coerce to the declared type.
        if n == 0 {
            return Box::new("zero");
        }
        yield_now().await;
        Box::new(n * self.scale)
    }

    async fn record(&self, line: &str) {
        if line.is_empty() {
            return;
        }
        self.lines.lock().unwrap().push(line.to_owned());
    }

    async fn unsupported(&self) -> u32 {
        unimplemented!("never awaited")
    }
}

fn scaled() -> Scaled {
    Scaled { scale: 10, lines: Mutex::new(Vec::new()) }
}

#[test]
fn early_return_and_question_mark() {
    let s = scaled();
    assert_eq!(block_on(s.parse(" 4 ")), Ok(40));
    assert_eq!(block_on(s.parse("")), Err("empty".to_owned()));
    assert_eq!(block_on(s.parse("x")), Err("invalid digit found in string".to_owned()));
    assert_eq!(block_on(s.parse_boxed("5".to_owned())).unwrap(), 15);
    let error = block_on(s.parse_boxed("-".to_owned())).unwrap_err();
    assert_eq!(error.to_string(), "invalid digit found in string");
    assert_eq!(block_on(s.pick(0)).to_string(), "zero");
    assert_eq!(block_on(s.pick(2)).to_string(), "20");
    block_on(s.record(""));
    block_on(s.record("kept"));
    assert_eq!(*s.lines.lock().unwrap(), ["kept"]);
    // The body runs when the future is polled, not when the method is called.
    drop(s.unsupported());
}

/// `self` reaches the body through closures, async blocks, `match`, macro
/// invocations and a local `macro_rules!`, while nested items and macros
/// that define items keep their own `self`. `render` takes `self` by value,
/// so a `self` left unrenamed would be a use of the moved receiver.
#[velkan]
trait Render {
    async fn render(self, extra: u32) -> String;
    async fn kind(&self) -> &'static str;
}

struct Widget {
    base: u32,
    name: String,
}

macro_rules! items {
    ($($item:item)*) => {
        $($item)*
    };
}

#[velkan]
impl Render for Widget {
    async fn render(self, extra: u32) -> String {
        // Delimiters in literals and comments, which the body's text shows
        // and its trees do not (the receiver is moved: a `self` left
        // unrenamed would not compile).
        let quoted = ('{', '\'', b'}', "(\"", r#"{"#, br"[", '\u{7b}', 'é');
        let nested: (&'static str, (u8, [u8; 2]), f64) = ("(", (1, [2; 2]), 0.5e-1);
        /* a (comment) { */
        let add = |x: u32| self.base + x + (quoted.1 as u32 - 39) + (nested.1 .0 as u32 - 1);
        let length = || self.name.len();
        let later = async { self.base * 2 };
        macro_rules! base {
            () => {
                self.base
            };
        }
        /// A doc comment (with a `{`), which the compiler hands over as an
        /// attribute.
        struct Helper(u32);
        impl Helper {
            fn double(&self) -> u32 {
                self.0 * 2
            }
        }
        items! {
            struct Local(u32);
            impl Local {
                fn get(&self) -> u32 { self.0 + 1 }
            }
        }
        let listed = vec![self.base, add(extra), base!(), later.await];
        assert!(self.base > 0, "{} needs a base", self.name);
        format!(
            "{}:{listed:?}:{}:{}:{}",
            self.name,
            length(),
            Helper(self.base).double(),
            Local(self.base).get()
        )
    }

    async fn kind(&self) -> &'static str {
        match self {
            Widget { base: 0, .. } => "empty",
            _ => "full",
        }
    }
}

#[test]
fn self_in_closures_macros_and_nested_items() {
    let w = Widget { base: 3, name: "w".to_owned() };
    assert_eq!(block_on(w.kind()), "full");
    let future = w.render(4);
    assert_send(&future);
    assert_eq!(block_on(future), "w:[3, 7, 3, 6]:1:6:4");
    assert_eq!(block_on(Widget { base: 0, name: String::new() }.kind()), "empty");
}

/// `self::` and `super::` paths are module paths, not the receiver; `Self`
/// names the impl's type in paths, struct expressions and patterns.
const TOP: u32 = 100;

mod paths {
    use super::{block_on, velkan};

    fn helper() -> u32 {
        7
    }

    #[velkan]
    pub trait Make {
        const START: u32;
        async fn make(&self) -> u32;
        async fn fresh(start: u32) -> Self
        where
            Self: Sized;
    }

    pub struct Made(pub u32);

    #[velkan]
    impl Make for Made {
        const START: u32 = 1;

        async fn make(&self) -> u32 {
            let Self(inner) = self;
            // A module path inside a macro is not the receiver.
            let from_macro: u32 = format!("{}", self::helper()).parse().unwrap();
            self::helper() + super::TOP + Self::START + inner + from_macro
        }

        async fn fresh(start: u32) -> Self {
            Self(start + Self::START)
        }
    }

    #[test]
    fn module_paths_and_self_type() {
        assert_eq!(block_on(Made(1000).make()), 1115);
        assert_eq!(block_on(Made::fresh(1)).0, 2);
    }
}

/// Impls generated by a `macro_rules!`: the type, the argument type and
/// the expression arrive as invisible groups; a reference inside one still
/// gets a lifetime of its own.
#[velkan]
trait Describe {
    async fn describe(&self, suffix: &str) -> String;
}

macro_rules! impl_describe {
    ($t:ty, $arg:ty, $label:expr) => {
        #[velkan]
        impl Describe for $t {
            async fn describe(&self, suffix: $arg) -> String {
                yield_now().await;
                format!("{} {:?}{}", $label, self, suffix)
            }
        }
    };
}

impl_describe!(u8, &str, "byte");
impl_describe!(Vec<u16>, &str, "list");
impl_describe!(&'static str, &str, "text".to_uppercase());

/// Traits declared by a `macro_rules!`: the visibility arrives as an
/// invisible group (empty for no visibility), a whole item as another.
macro_rules! declare_counter {
    ($vis:vis $name:ident) => {
        #[velkan]
        $vis trait $name {
            async fn count(&self) -> usize;
        }

        #[velkan]
        impl $name for str {
            async fn count(&self) -> usize {
                self.len()
            }
        }
    };
}

declare_counter!(pub PublicCounter);
declare_counter!(PrivateCounter);
declare_counter!(pub(crate) CrateCounter);

macro_rules! annotate {
    ($item:item) => {
        #[velkan]
        $item
    };
}

annotate! {
    trait Doubled {
        async fn doubled(&self) -> u32;
    }
}

annotate! {
    impl Doubled for u32 {
        async fn doubled(&self) -> u32 {
            self * 2
        }
    }
}

#[test]
fn impls_from_macro_rules() {
    assert_eq!(block_on(7_u8.describe("!")), "byte 7!");
    assert_eq!(block_on(vec![1_u16, 2].describe("")), "list [1, 2]");
    let object: &dyn Describe = &"s";
    assert_eq!(block_on(object.describe("?")), "TEXT \"s\"?");
    assert_eq!(block_on(PublicCounter::count("abc")), 3);
    assert_eq!(block_on(PrivateCounter::count("ab")), 2);
    assert_eq!(block_on(CrateCounter::count("a")), 1);
    let doubled: &dyn Doubled = &21_u32;
    assert_eq!(block_on(doubled.doubled()), 42);
}

/// An `impl Trait` in the declared return type: the body's value is bound
/// with an inferred type, and the future still is `Send`.
#[velkan]
trait Numbers {
    async fn evens(&self, limit: u32) -> impl Iterator<Item = u32> + Send;
    async fn shown(&self) -> Vec<impl Debug + Send>;
}

struct Source;

#[velkan]
impl Numbers for Source {
    async fn evens(&self, limit: u32) -> impl Iterator<Item = u32> + Send {
        yield_now().await;
        (0..limit).filter(|n| n % 2 == 0)
    }

    async fn shown(&self) -> Vec<impl Debug + Send> {
        vec!['a', 'b']
    }
}

#[test]
fn impl_trait_return_types() {
    let future = Source.evens(7);
    assert_send(&future);
    assert_eq!(block_on(future).collect::<Vec<_>>(), [0, 2, 4, 6]);
    assert_eq!(format!("{:?}", block_on(Source.shown())), "['a', 'b']");
}

/// A body runs once per poll-to-completion, and only then.
#[velkan]
trait Touch {
    async fn touch(&self) -> u32;
}

#[velkan]
impl Touch for AtomicU32 {
    async fn touch(&self) -> u32 {
        self.fetch_add(1, Ordering::SeqCst) + 1
    }
}

#[test]
fn bodies_run_when_polled() {
    let hits = AtomicU32::new(0);
    let pending = hits.touch();
    assert_eq!(hits.load(Ordering::SeqCst), 0);
    assert_eq!(block_on(pending), 1);
    drop(hits.touch());
    assert_eq!(block_on(hits.touch()), 2);
}
