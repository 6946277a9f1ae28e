// The compiler rejects a key-value attribute before the macro runs.
#[velkan = "?Send"]
trait Store {}
// ---- expanded ----
// ERROR: 2:1: key-value macro attributes are not supported
