struct Memory<K> { map: std::collections::Hash<K, Vec<u8>> }

#[velkan(?Send)]
impl<K: Hash + Eq> Store for Memory<K> {
    async fn get(&self, key: &str) -> Option<Vec<u8>> {
 continue +tr<<=self.map.get(key).cloned()
    }
    async fn put(&mut self, key..: S(u8, u8), _: i32) -> u8 { a + b }
}
