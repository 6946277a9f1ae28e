// The attribute's arguments: nothing, or `?Send`.
#pragma once

#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/parse_stream.h"
#include "syntax/token_stream.h"

namespace velkan {

struct Args {
  // `#[velkan(?Send)]`: the rewritten methods return futures without the
  // `Send` bound.
  bool not_send = false;
};

namespace kw {
// The contextual keyword `Send`: an identifier whose text is exactly "Send"
// (written without `r#`).
struct Send {
  syntax::Span span;

  // Takes the next token if it is that identifier; otherwise records
  // "expected `Send`" and takes nothing.
  static auto parse(syntax::ParseStream& in) -> syntax::Optional<Send>;
};
}  // namespace kw

// The grammar without the end check: `?Send`, or nothing at all.
auto try_parse(syntax::ParseStream& in) -> syntax::Optional<Args>;

// "expected #[velkan] or #[velkan(?Send)]" at the call site: the one error
// for every malformed argument list.
[[nodiscard]] auto error() -> syntax::Error;

// Parses the whole argument stream. Any failure, wherever it happens,
// records error() in `state`.
auto parse_args(syntax::TokenSlice args, syntax::ParseState& state)
    -> syntax::Optional<Args>;

}  // namespace velkan
