//! What this shows today: `#[velkan]` and `#[velkan(?Send)]` on a trait and
//! its impls leave a trait with ordinary methods exactly as written, so it
//! still works as `dyn Trait`. The attribute's real job, turning `async fn`
//! methods into methods that return boxed futures so that such traits work
//! as `dyn Trait` too, is not built yet; this program will grow into that
//! showcase when it is.
//!
//! Run it with `cargo run --example showcase`.

use velkan::velkan;

/// Something that answers a greeting.
#[velkan]
trait Greeter {
    fn name(&self) -> String;

    fn greet(&self, whom: &str) -> String {
        format!("{} says hello to {whom}", self.name())
    }
}

struct English;

#[velkan]
impl Greeter for English {
    fn name(&self) -> String {
        "English".to_owned()
    }
}

struct Czech {
    formal: bool,
}

#[velkan(?Send)]
impl Greeter for Czech {
    fn name(&self) -> String {
        "Czech".to_owned()
    }

    fn greet(&self, whom: &str) -> String {
        let word = if self.formal { "Dobrý den" } else { "Ahoj" };
        format!("{}: {word}, {whom}!", self.name())
    }
}

fn main() {
    let greeters: Vec<Box<dyn Greeter>> = vec![
        Box::new(English),
        Box::new(Czech { formal: false }),
        Box::new(Czech { formal: true }),
    ];
    for greeter in &greeters {
        println!("{}", greeter.greet("velkan"));
    }
}
