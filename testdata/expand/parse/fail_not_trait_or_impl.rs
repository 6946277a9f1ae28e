// Any other item is the lookahead's error at the token where it went wrong.
#[velkan]
struct Data;

#[velkan]
#[doc = "attributes come first"]
const VALUE: u8 = 1;

#[velkan]
unsafe fn unsafe_function() {}

#[velkan]
pub fn public_function() {}
// ---- expanded ----
// ERROR: 3:1: expected one of: `unsafe`, `pub`, `trait`, `impl`
// ERROR: 7:1: expected one of: `unsafe`, `pub`, `trait`, `impl`
// ERROR: 10:8: expected one of: `pub`, `trait`, `impl`
// ERROR: 13:5: expected `trait`
