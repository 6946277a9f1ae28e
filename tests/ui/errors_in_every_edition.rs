// An error the macro reports at the user's own token reaches the user in
// every edition (compile_fail.rs compiles this fixture in each): the
// `::core::compile_error!` it expands to resolves the same way in 2015,
// where `::core` at a user's token would name this crate's own `core`
// module below.
extern crate velkan;
use velkan::velkan;

pub mod core {}

#[velkan]
fn free_function() {}

#[velkan]
unsafe fn unsafe_function() {}

#[velkan]
#[doc = "attributes come first"]
const VALUE: u8 = 1;

// At the call site.
#[velkan(Sync)]
pub trait SyncArgument {}
