// Any argument but nothing or `?Send` is one error at the attribute, and
// the item is dropped: the inherent impl below gets only this error too.
#[velkan(Sync)]
pub trait Store {
    async fn load(&self) -> u8;
}

#[velkan(Sync)]
impl Plain {}
// ---- expanded ----
// ERROR: 3:1: expected #[velkan] or #[velkan(?Send)]
// ERROR: 8:1: expected #[velkan] or #[velkan(?Send)]
