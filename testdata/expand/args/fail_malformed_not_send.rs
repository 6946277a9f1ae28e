// Near misses of `?Send`, each reported at its own attribute.
#[velkan(?Send,)]
trait TrailingComma {}

#[velkan(?send)]
trait Lowercase {}

#[velkan((?Send))]
trait Parenthesized {}

mod inner {
    #[velkan::velkan(Send)]
    trait MissingQuestionMark {}
}
// ---- expanded ----
// ERROR: 2:1: expected #[velkan] or #[velkan(?Send)]
// ERROR: 5:1: expected #[velkan] or #[velkan(?Send)]
// ERROR: 8:1: expected #[velkan] or #[velkan(?Send)]
// ERROR: 12:5: expected #[velkan] or #[velkan(?Send)]
