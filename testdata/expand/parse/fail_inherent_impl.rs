// An impl block must implement a trait; the error stands at the attribute.
pub struct Plain;

#[velkan]
impl Plain {
    async fn f(&self) {}
}
// ---- expanded ----
// ERROR: 4:1: expected a trait impl
