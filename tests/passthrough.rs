//! Traits and impls without `async fn` come out of `#[velkan]` unchanged:
//! they compile, keep their attributes and doc comments, and behave as
//! written.

// A doc comment lost on the way through the macro is a missing_docs error,
// and an attribute lost is a dead_code error or a missing method.
#![deny(missing_docs, dead_code)]

use velkan::velkan;

/// A shape with an area; used as `dyn Shape`.
#[velkan]
pub trait Shape {
    /// Area in square units.
    fn area(&self) -> f64;

    /// A default method kept with its body.
    fn describe(&self) -> String {
        format!("area {:.1}", self.area())
    }

    /// Only exists if the `cfg` attribute is lost; the impls lack it.
    #[cfg(any())]
    fn removed_by_cfg(&self) -> NoSuchType;
}

struct Square(f64);

#[velkan]
impl Shape for Square {
    fn area(&self) -> f64 {
        self.0 * self.0
    }
}

struct Circle {
    radius: f64,
}

#[velkan(?Send)]
impl Shape for Circle {
    fn area(&self) -> f64 {
        3.0 * self.radius * self.radius
    }

    fn describe(&self) -> String {
        format!("circle of radius {}", self.radius)
    }
}

/// Generic trait with an associated type and const, a lifetime and a where
/// clause.
#[velkan(?Send)]
pub trait Convert<'a, T: Clone>
where
    T: 'a,
{
    /// What a conversion yields.
    type Output;
    /// How many items a conversion reads.
    const ARITY: usize;
    /// Converts borrowed items.
    fn convert(&self, items: &'a [T]) -> Self::Output;
    /// A generic method with its own parameter.
    fn pair<U: Into<T>>(&self, u: U) -> (T, usize) {
        (u.into(), Self::ARITY)
    }
}

struct Firsts;

#[velkan]
impl<'a, T> Convert<'a, T> for Firsts
where
    T: Clone + 'a,
{
    type Output = Option<T>;
    const ARITY: usize = 1;
    fn convert(&self, items: &'a [T]) -> Option<T> {
        items.first().cloned()
    }
}

/// An unsafe trait and its unsafe impl.
///
/// # Safety
/// Implementors promise `raw` returns a value below 10.
#[velkan]
pub unsafe trait Small {
    /// A value below 10.
    fn raw(&self) -> u8;
}

struct Five;

#[velkan]
unsafe impl Small for Five {
    fn raw(&self) -> u8 {
        5
    }
}

// Never used: compiles only if the `allow` written after the macro's
// attribute survives it.
#[velkan]
#[allow(dead_code)]
trait Unused {
    fn never_called(&self);
}

#[test]
fn dyn_calls_reach_each_impl() {
    let shapes: Vec<Box<dyn Shape>> = vec![Box::new(Square(2.0)), Box::new(Circle { radius: 1.0 })];
    let described: Vec<String> = shapes.iter().map(|s| s.describe()).collect();
    assert_eq!(described, ["area 4.0", "circle of radius 1"]);
}

#[test]
fn generics_associated_items_and_where_clauses() {
    let words = ["a".to_owned(), "b".to_owned()];
    assert_eq!(Firsts.convert(&words), Some("a".to_owned()));
    assert_eq!(Convert::<String>::convert(&Firsts, &[]), None);
    assert_eq!(Convert::<String>::pair(&Firsts, "x"), ("x".to_owned(), 1));
}

#[test]
fn unsafe_trait_and_impl() {
    fn checked(s: &impl Small) -> u8 {
        let raw = s.raw();
        assert!(raw < 10);
        raw
    }
    assert_eq!(checked(&Five), 5);
}
