//! Async functions in traits that work as trait objects.
//!
//! A trait whose methods are `async fn` cannot be used as `dyn Trait`: each
//! such method returns its own anonymous future type. Put `#[velkan]` on the
//! trait and on each of its impl blocks, and every `async fn` becomes an
//! ordinary method returning a pinned, boxed future:
//!
//! ```
//! use velkan::velkan;
//!
//! #[velkan]
//! trait Store {
//!     async fn load(&self, key: &str) -> Option<String>;
//! }
//!
//! struct Memory;
//!
//! #[velkan]
//! impl Store for Memory {
//!     async fn load(&self, key: &str) -> Option<String> {
//!         Some(key.to_uppercase())
//!     }
//! }
//!
//! async fn first(stores: &[Box<dyn Store>]) -> Option<String> {
//!     stores[0].load("a").await
//! }
//! # let stores: Vec<Box<dyn Store>> = vec![Box::new(Memory)];
//! # let _future = first(&stores);
//! ```
//!
//! `load` is rewritten into
//! `fn load<'life0, 'life1, 'velkan>(&'life0 self, key: &'life1 str) -> Pin<Box<dyn Future<Output = Option<String>> + Send + 'velkan>>`
//! (with `where` bounds that tie every borrow to `'velkan`), and its body
//! into `Box::pin(async move { … })`. Callers still write `.await`.
//!
//! # `?Send`
//!
//! By default the returned futures are `Send`, so they can move between
//! threads of a work-stealing executor. For traits whose futures hold
//! something that is not `Send` (an `Rc`, a `RefCell` guard across an
//! `.await`), write `#[velkan(?Send)]` on the trait and its impls: the
//! futures then lose the `Send` bound.
//!
//! # Errors
//!
//! Anything but `#[velkan]` or `#[velkan(?Send)]` is a compile error, and so
//! is the attribute on an item that is neither a trait nor a trait impl.
//!
//! # Building
//!
//! The macro's engine is C++20 and is compiled by this crate's build script
//! with the system C++ compiler (`CXX`, else `c++`, `g++` or `clang++`;
//! `CXXFLAGS` and `AR` are honoured). The crate has no dependencies.

mod bridge;

use proc_macro::TokenStream;

/// Rewrites every `async fn` of a trait definition or trait impl into a
/// method returning `Pin<Box<dyn Future<Output = T> + Send + 'velkan>>`, so
/// that the trait can be used as `dyn Trait`.
///
/// Write `#[velkan]` on the trait and on every impl of it; write
/// `#[velkan(?Send)]` on all of them instead to leave out the `Send` bound
/// of the returned futures. See the [crate documentation](crate).
#[proc_macro_attribute]
pub fn velkan(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(args, item)
}
