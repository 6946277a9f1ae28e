// Under #[velkan] the futures must be Send: holding an Rc across an await
// is an error, in an impl method and in a default body alike.
use std::rc::Rc;
use velkan::velkan;

async fn pause() {}

#[velkan]
pub trait Job {
    async fn run(&self) -> u32;

    async fn run_twice(&self) -> u32 {
        let local = Rc::new(1);
        pause().await;
        *local + self.run().await
    }
}

pub struct Task;

#[velkan]
impl Job for Task {
    async fn run(&self) -> u32 {
        let local = Rc::new(2);
        pause().await;
        *local
    }
}
