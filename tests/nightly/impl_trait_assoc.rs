//! Associated types written as `impl Trait` in an impl block (nightly's
//! `impl_trait_in_assoc_type`): methods returning such a type, alone or
//! inside another type, are defining uses, so their bodies carry no type
//! annotation that would hide the concrete type. `test.sh nightly` builds
//! this program with the nightly toolchain and runs it.

#![feature(impl_trait_in_assoc_type)]
#![deny(warnings)]

#[path = "../common/mod.rs"]
mod common;

use common::{assert_send, block_on, yield_now};
use velkan::velkan;

#[velkan]
trait Source {
    type Stream: Iterator<Item = u32> + Send;

    async fn open(&self, limit: u32) -> Self::Stream;
    async fn maybe(&self, open: &bool) -> Option<Self::Stream>;
    async fn fresh() -> Self::Stream
    where
        Self: Sized;
}

struct Stepper {
    step: usize,
}

#[velkan]
impl Source for Stepper {
    async fn open(&self, limit: u32) -> Self::Stream {
        yield_now().await;
        (0..limit).step_by(self.step)
    }

    async fn maybe(&self, open: &bool) -> Option<Self::Stream> {
        if *open {
            Some((10..13).step_by(self.step))
        } else {
            None
        }
    }

    async fn fresh() -> Self::Stream {
        let start = 5;
        (start..start + 2).step_by(1)
    }

    // Declared after the methods that return it.
    type Stream = impl Iterator<Item = u32> + Send;
}

fn main() {
    let stepper = Stepper { step: 2 };
    let future = stepper.open(7);
    assert_send(&future);
    let opened: Vec<u32> = block_on(future).collect();
    assert_eq!(opened, [0, 2, 4, 6]);
    let maybe: Vec<u32> = block_on(stepper.maybe(&true)).into_iter().flatten().collect();
    assert_eq!(maybe, [10, 12]);
    assert!(block_on(stepper.maybe(&false)).is_none());
    let fresh: Vec<u32> = block_on(Stepper::fresh()).collect();
    assert_eq!(fresh, [5, 6]);
    println!("impl Trait associated types: {opened:?} {maybe:?} {fresh:?}");
}
