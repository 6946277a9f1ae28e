// `impl Trait` where rustc does not allow it (E0562), after the `->` of
// `Fn(..)`, where the grammar reads one bound: the macro adds `'velkan` to
// each, and what rustc reports must be the user's `impl`, never an
// "ambiguous `+`" in tokens the macro wrote.
use std::fmt::Display;
use velkan::velkan;

#[velkan]
pub trait Callbacks {
    async fn borrowed(&self, f: &dyn Fn() -> impl AsRef<str>);
    async fn boxed(&self, f: Box<dyn FnOnce(u8) -> impl Display>);
}
