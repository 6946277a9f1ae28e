// On an argument error the annotated item is not emitted at all: if it were,
// the compiler would also expand the `compile_error!` inside it and report
// that message too.
use velkan::velkan;

#[velkan(Sync)]
pub trait Dropped {
    fn get(&self) -> u8 {
        compile_error!("the annotated item was emitted despite the argument error")
    }
}
