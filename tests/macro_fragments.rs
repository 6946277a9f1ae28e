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
    (
        $sum:expr, $int:expr, $index:expr, $product:expr, $both:expr, $choice:expr,
        $unit:expr, $bits:expr, $negative:literal
    ) => {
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
            in_macro_receiver(&self) -> String => { format!("{}", $negative.abs() + self.n) }
            in_macro_bit_and(&self) -> String => { format!("{}", self.n & $bits) }
            in_macro_cast(&self) -> String => { format!("{}", $product as i64 + self.n) }
            literal_receiver(&self) -> i64 => { $negative.abs() + self.n }
            bit_and(&self) -> i64 => { self.n & $bits }
            in_let(&self) -> f64 => { let x = $sum * self.w; x }
            in_arguments(&self) -> f64 => { self.w.min($sum) + f64::max($sum, self.w) }
            in_untouched_parens(&self) -> f64 => { self.w + (2.0 * $sum) }
            in_closure(&self) -> f64 => { let f = || self.w * $sum; f() }
            in_return(&self) -> f64 => {
                if self.w > 0.0 {
                    return self.w * $sum;
                }
                0.0
            }
            in_index(&self) -> f64 => { [self.w, 1.0, 2.0][$index * 0] }
            in_array_length(&self) -> usize => { [self.n; $index * 3].len() }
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
    if true {},
    1 | 2,
    -3_i64
);

/// The same under `?Send`, in a trait's default method, and in an
/// associated constant of the rewritten impl; a type of several bounds
/// behind `*const`.
macro_rules! local_expression_fragments {
    ($sum:expr, $callback:ty) => {
        same_bodies! {
            velkan(?Send), LocalExprs, check_local_exprs,
            local_operand(&self) -> f64 => { let local = std::rc::Rc::new(self.w); *local * $sum }
            local_format(&self) -> String => { format!("{}", self.w * $sum) }
        }

        #[velkan(?Send)]
        pub trait Pointers {
            async fn called(&self, f: *const $callback) -> bool;
        }

        #[velkan(?Send)]
        impl Pointers for Shape {
            async fn called(&self, f: *const $callback) -> bool {
                !f.is_null() && self.w > 0.0
            }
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

local_expression_fragments!(1.0 + 1.0, dyn Fn() -> u64 + Sync);

#[test]
fn expression_fragments_keep_their_precedence() {
    let shape = Shape { w: 10.0, n: 4 };
    let plain = Plain { w: 10.0, n: 4 };
    check_exprs(&shape, &plain);
    check_local_exprs(&shape, &plain);
    assert_send(&shape.right_operand());
    assert_eq!(block_on(shape.scaled()), 10.0 * 2.0 * 6.0);
    let callback: &(dyn Fn() -> u64 + Sync) = &|| 1;
    assert!(block_on(shape.called(callback)));
}

/// Lifetime fragments wherever a lifetime may stand: generics, supertraits,
/// references (`&$lt self` too), bounds, where clauses and return types.
/// Type fragments in argument and return types, behind `&` (where a type of
/// several bounds must stay one type), in generic arguments and in casts
/// compared with `<` or shifted with `<<`.
macro_rules! lifetime_and_type_fragments {
    ($lt:lifetime, $callback:ty, $int:ty) => {
        #[velkan]
        pub trait Borrowing<$lt>: $lt {
            async fn name(&$lt self, suffix: &$lt str) -> String
            where
                Self: $lt;
            async fn first<T: $lt + Sync>(&self, items: &$lt [T]) -> &$lt T;
            async fn call(&self, f: &$callback) -> $int;
            async fn boxed(&self, f: Box<$callback>) -> $int;
            async fn outlives<T>(&self, value: &$lt T) -> &$lt T
            where
                T: $lt + Sync,
            {
                value
            }
        }

        pub struct Named<$lt>(&$lt str);

        #[velkan]
        impl<$lt> Borrowing<$lt> for Named<$lt> {
            async fn name(&$lt self, suffix: &$lt str) -> String
            where
                Self: $lt,
            {
                let name: &$lt str = self.0;
                format!("{}{}", name, suffix)
            }
            async fn first<T: $lt + Sync>(&self, items: &$lt [T]) -> &$lt T {
                &items[0]
            }
            async fn call(&self, f: &$callback) -> $int {
                f() + self.0.len() as $int
            }
            async fn boxed(&self, f: Box<$callback>) -> $int {
                let values: Vec<$int> = vec![f(), 2];
                let small = self.0.len() as $int < 5 && 1 as $int << 2 == 4;
                values.iter().product::<$int>() * small as $int
            }
        }
    };
}

lifetime_and_type_fragments!('a, dyn Fn() -> u64 + Send + Sync, u64);

#[test]
fn lifetime_and_type_fragments_stand_where_the_grammar_takes_them() {
    let named = Named("ab");
    assert_eq!(block_on(named.name("c")), "abc");
    assert_eq!(block_on(named.first(&[3, 4])), &3);
    assert_eq!(block_on(named.call(&|| 40)), 42);
    assert_eq!(block_on(named.boxed(Box::new(|| 21))), 42);
    assert_eq!(block_on(named.outlives(&7)), &7);
    assert_send(&named.call(&|| 1));
}

/// `item` fragments as associated items: a method passed whole is
/// rewritten like the others, in the trait and in the impl.
macro_rules! associated_items {
    ($provided:item, $constant:item, $method:item) => {
        #[velkan]
        pub trait Items {
            const BASE: i64;
            $provided
            async fn multiplied(&self) -> i64;
        }

        #[velkan]
        impl Items for Shape {
            $constant
            $method
        }
    };
}

associated_items!(
    async fn doubled(&self) -> i64 {
        self.multiplied().await * 2
    },
    const BASE: i64 = 10;,
    async fn multiplied(&self) -> i64 {
        self.n * Self::BASE
    }
);

#[test]
fn item_fragments_are_associated_items() {
    let shape = Shape { w: 0.0, n: 3 };
    assert_eq!(block_on(shape.doubled()), 60);
    assert_eq!(block_on(shape.multiplied()), 30);
    assert_send(&shape.doubled());
}

/// Every other kind of fragment, in the positions the grammar takes it:
/// `ident` (trait, method, argument, type parameter, field, local),
/// `vis`, `path` (the trait of an impl, types, a called function), `pat` (argument, `let`, arm, closure parameter),
/// `block` (a default body, an `if` branch, a block expression), `stmt`,
/// `item` (in a body), `meta` (on a method), `literal` (operand, receiver,
/// array length, pattern, attribute value) and `tt` (a body, macro input).
macro_rules! other_fragments {
    (
        $vis:vis $trait:ident, $method:ident, $param:ident, $field:ident,
        $total:ident, $first:ident, $pat:pat, $arm:pat, $path:path,
        $trait_path:path, $call:path, $block:block, $stmt:stmt,
        $item:item, $meta:meta, $lit:literal, $neg:literal, $doc:literal,
        $($tt:tt)*
    ) => {
        #[velkan]
        $vis trait $trait {
            #[doc = $doc]
            async fn $method<$param: Into<i64> + Send>(&self, value: $param, $pat: (i64, i64)) -> i64;
            async fn defaulted(&self) -> i64 $block
            async fn typed(&self, value: $path) -> $path;
            async fn tokens(&self) -> i64;
        }

        #[velkan]
        impl $trait_path for Shape {
            #[$meta]
            async fn $method<$param: Into<i64> + Send>(&self, value: $param, $pat: (i64, i64)) -> i64 {
                let mut $total: i64 = value.into() + self.$field;
                $stmt;
                $item
                let $pat = ($first, $total);
                let scaled = match $first { $arm => 100, _ => 0 };
                let twice = |$pat: (i64, i64)| $first * 2;
                helper($total) + scaled + twice(($first, 0)) + $neg.abs() * $lit
                    + [0_i64; $lit].len() as i64
                    + if self.w > 0.0 $block else { 0 }
            }
            async fn typed(&self, value: $path) -> $path {
                let copy: $path = Shape { w: value.w * 2.0, n: $call(value.n) + self.n };
                copy
            }
            async fn tokens(&self) -> i64 {
                let text = format!("{}", self.n);
                text.len() as i64 + vec![$($tt)*].len() as i64
            }
        }
    };
}

other_fragments!(
    pub Fragments, compute, N, n, total, first, (first, _), 1..=9, Shape,
    crate::Fragments, i64::abs, { 6 * 7 }, total += first * 2,
    fn helper(x: i64) -> i64 { x * 10 }, allow(unused_variables), 2, -3_i64,
    "Computes.", 1, 2, 3
);

#[test]
fn every_fragment_kind_stands_where_the_grammar_takes_it() {
    let shape = Shape { w: 1.0, n: -4 };
    // total = 5 + (-4) + 2 * 2 = 5; helper(5) = 50; `1..=9` matches 2;
    // twice = 4; (-3).abs() * 2 = 6; [0; 2].len() = 2; the block is 42.
    assert_eq!(block_on(shape.compute(5_i32, (2, 0))), 50 + 100 + 4 + 6 + 2 + 42);
    assert_eq!(block_on(shape.defaulted()), 42);
    let typed = block_on(shape.typed(Shape { w: 3.0, n: -1 }));
    assert_eq!((typed.w, typed.n), (6.0, -3));
    assert_eq!(block_on(shape.tokens()), 2 + 3);
}
