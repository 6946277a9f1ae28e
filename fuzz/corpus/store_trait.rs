use std::future::Future;

#[velkan]
pub trait Store: Send + Sync {
    async fn get(&self, key: &str) -> Option<Vec<u8>>;
    async fn put(&mut self, key: String, value: Vec<u8>) -> Result<(), Error>;
    fn name(&self) -> &'static str { "store" }
    async fn sum<'a, T: Into<u64> + Send>(&'a self, items: &'a [T]) -> u64 where T: Sync {
        let mut total = 0;
        for x in items { total += (*x).into(); }
        total
    }
}
