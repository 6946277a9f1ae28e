// Every argument other than nothing or `?Send` is one error at the attribute,
// whatever the offending token; each item below gets its own.
use velkan::velkan;

#[velkan(Sync)]
pub trait SyncArgument {}

#[velkan(?Sync)]
pub trait MaybeSync {}

#[velkan(?)]
pub trait QuestionAlone {}

#[velkan(Send)]
pub trait SendWithoutQuestion {}

#[velkan(?Send,)]
pub trait TrailingComma {}

#[velkan((?Send))]
pub trait ExtraParens {}

// The arguments are checked before the item: this inherent impl would be
// "expected a trait impl", but only the argument error is reported.
pub struct Inherent;
#[velkan(?Send ?Send)]
impl Inherent {}
