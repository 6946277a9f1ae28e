// A syntax error inside the item is the parser's own error at the
// offending token.
#[velkan]
trait Store {
    async fn load(&self) -> ;
}
// ---- expanded ----
// ERROR: 5:29: expected type
