// Type errors inside rewritten bodies point at the user's own tokens: a
// wrong initializer, a tail of the wrong type, an early return of the wrong
// type and a wrong argument type in a call.
use velkan::velkan;

#[velkan]
pub trait Count {
    async fn count(&self) -> u32;
    async fn name(&self, id: u32) -> String;
    async fn touch(&self);
}

pub struct Counter;

#[velkan]
impl Count for Counter {
    async fn count(&self) -> u32 {
        let n: u32 = "three";
        n
    }

    async fn name(&self, id: u32) -> String {
        if id == 0 {
            return id;
        }
        id + 1
    }

    async fn touch(&self) {
        self.count(1).await;
    }
}
