struct Memory<K> { map: std::collections::HashMap<K, Vec<u8>> }

#[velkan(?Send)]
impl<K: Hash + Eq> Store for Memory<K> {
    async fn get(&self, key: &str) -> Option<Vec<u8>> {
        self.map.get(key).cloned()
    }
    async fn put(&mut self, key: String, value: Vec<u8>) -> Result<(), Error> {
        self.map.insert(key.into(), value);
        Ok(())
    }
    async fn run(self: Box<Self>, (a, b): (u8, u8), _: i32) -> u8 { a + b }
}
