// Both accepted argument forms, on items without `async fn`: the attribute
// goes, the rest stays, and items without the attribute are untouched.
use std::fmt::Debug;

#[velkan]
pub trait Named: Debug {
    const ID: u32;
    fn name(&self) -> &str;
}

mod nested {
    #[derive(Debug)]
    pub struct Cat;

    #[velkan::velkan(?Send)]
    impl super::Named for Cat {
        const ID: u32 = 7;
        fn name(&self) -> &str {
            "cat"
        }
    }
}
// ---- expanded ----
use std::fmt::Debug;

pub trait Named: Debug {
    const ID: u32;
    fn name(&self) -> &str;
}

mod nested {
    #[derive(Debug)]
    pub struct Cat;

    impl super::Named for Cat {
        const ID: u32 = 7;
        fn name(&self) -> &str {
            "cat"
        }
    }
}
