// The attribute takes a trait or a trait impl; anything else is one error
// at the token where the item went wrong.
use velkan::velkan;

pub struct Plain;

#[velkan]
impl Plain {
    async fn f(&self) {}
}

#[velkan]
fn free_function() {}

#[velkan]
struct Data;

#[velkan]
unsafe fn unsafe_function() {}

#[velkan]
#[doc = "attributes come first"]
const VALUE: u8 = 1;
