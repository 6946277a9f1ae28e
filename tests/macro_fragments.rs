//! Traits and impls written by `macro_rules!`: every kind of fragment, in
//! the positions where the grammar takes it, must mean what it means
//! without the attribute. Each method body is written once and implemented
//! twice by `same_bodies!`: with `#[velkan]`, and as plain methods of a twin
//! type; the two must compute the same value. The arithmetic is chosen so
//! that a fragment read without its precedence gives another value.

#![deny(warnings)]

mod common;

use common::{assert_send, block_on};
use velkan::velkan;

/// A condition clippy cannot fold away.
fn truth(value: bool) -> bool {
    value
}

pub struct Shape {
    w: f64,
    n: i64,
}

/// The same fields as `Shape`, for the plain methods.
pub struct Plain {
    w: f64,
    n: i64,
}

/// `$name(&self) -> $ret => { body }` rows, each a method of the trait
/// `$trait` with the attribute `$attr`, implemented on `Shape` with the
/// attribute and on `Plain` without it; `$check` compares both for every
/// row. Arguments and bodies pass through as token trees, so the fragments
/// inside them stay the ones that the calling macro substituted, and `self`
/// is the receiver the calling macro wrote.
macro_rules! same_bodies {
    ($attr:meta, $trait:ident, $check:ident, $($name:ident $args:tt -> $ret:ty => $body:tt)*) => {
        #[$attr]
        pub trait $trait {
            $(async fn $name $args -> $ret;)*
        }

        #[$attr]
        impl $trait for Shape {
            $(async fn $name $args -> $ret $body)*
        }

        impl Plain {
            $(fn $name $args -> $ret $body)*
        }

        fn $check(shape: &Shape, plain: &Plain) {
            $(assert_eq!(
                block_on($trait::$name(shape)),
                plain.$name(),
                stringify!($name)
            );)*
        }
    };
}

/// Expression fragments next to operators, as method receivers, under
/// casts, in macro arguments, `let` initialisers, closures, `return`,
/// indices, `match` arms and as statements.
macro_rules! expression_fragments {
    ($sum:expr, $int:expr, $index:expr, $product:expr, $both:expr, $choice:expr, $unit:expr) => {
        same_bodies! {
            velkan, Exprs, check_exprs,
            right_operand(&self) -> f64 => { self.w * $sum }
            left_operand(&self) -> f64 => { $sum * self.w }
            negated(&self) -> f64 => { -$sum + self.w }
            receiver(&self) -> i64 => { $int.pow(2) + self.n }
            chained(&self) -> f64 => { $sum.max(self.w) }
            cast(&self) -> f64 => { $product as i64 as f64 + self.w }
            not(&self) -> bool => { !$both && self.w > 0.0 }
            in_format(&self) -> String => { format!("{} {}", self.w * $sum, $sum * self.w) }
            in_vec(&self) -> Vec<f64> => { vec![self.w * $sum, -$sum] }
            in_let(&self) -> f64 => { let x = $sum * self.w; x }
            in_closure(&self) -> f64 => { let f = || self.w * $sum; f() }
            in_return(&self) -> f64 => {
                if self.w > 0.0 {
                    return self.w * $sum;
                }
                0.0
            }
            in_index(&self) -> f64 => { [self.w, 1.0, 2.0][$index * 0] }
            block_like_statement(&self) -> i64 => { $unit; self.n * $int }
            block_like_operand(&self) -> i64 => { let v = $choice * 2; v + self.n }
            in_match(&self) -> i64 => {
                match self.n {
                    0 => $choice,
                    _ => self.n * $int,
                }
            }
            block_like_receiver(&self) -> i64 => { let v = $choice.pow(2); v + self.n }
        }
    };
}

expression_fragments!(
    1.0_f64 + 1.0,
    2_i64 + 3,
    1 + 1,
    0.6 * 2.0,
    truth(true) && truth(false),
    if true { 2_i64 } else { 3 },
    if true {}
);

/// The same under `?Send`, in a trait's default method, and in an
/// associated constant of the rewritten impl.
macro_rules! local_expression_fragments {
    ($sum:expr) => {
        same_bodies! {
            velkan(?Send), LocalExprs, check_local_exprs,
            local_operand(&self) -> f64 => { let local = std::rc::Rc::new(self.w); *local * $sum }
            local_format(&self) -> String => { format!("{}", self.w * $sum) }
        }

        #[velkan]
        pub trait Scaled {
            const SCALE: f64;
            async fn scaled(&self) -> f64 {
                self.base() * $sum * Self::SCALE
            }
            fn base(&self) -> f64;
        }

        #[velkan]
        impl Scaled for Shape {
            const SCALE: f64 = 3.0 * $sum;
            fn base(&self) -> f64 {
                self.w
            }
        }
    };
}

local_expression_fragments!(1.0 + 1.0);

#[test]
fn expression_fragments_keep_their_precedence() {
    let shape = Shape { w: 10.0, n: 4 };
    let plain = Plain { w: 10.0, n: 4 };
    check_exprs(&shape, &plain);
    check_local_exprs(&shape, &plain);
    assert_send(&shape.right_operand());
    assert_eq!(block_on(shape.scaled()), 10.0 * 2.0 * 6.0);
}
