// The lexer: Rust source text to the token stream the compiler hands a
// procedural macro, by the rules of one edition.
//
// Editions differ in what a word glued to a quote or `#` means. From 2021 a
// prefix other than `r`, `b`, `br`, `c` and `cr` is an error (`k#x`,
// `impl"x"`, `'a#`), `c"..."` is a C string and `'r#a` a raw lifetime;
// before 2021 the word is an identifier (or a lifetime) of its own and what
// follows lexes separately: `impl"x"` is `impl` `"x"`, `c"x"` is `c` `"x"`,
// `'r#a` is `'r` `#` `a`. From 2024 `#"..."#` (a guarded string) and `##`
// are reserved and errors; before, each `#` is a punctuation character.
//
// Comments disappear except doc comments, which become attributes:
// `/// text` is `#` `[doc = " text"]` and `//! text` is `#` `!`
// `[doc = " text"]`, every token at the comment's span and the literal
// escaped as rustc escapes it. A lifetime or label is `'` (Joint) followed by
// an identifier. A multi-character operator is a run of punctuation
// characters: each is Joint when the next token is a punctuation character
// that follows with no space or comment between, else Alone. Literals keep
// their source text, suffix included. No None-delimited group is produced.
//
// Every token gets a span of the SourceMap naming its byte range; token
// texts point into `source` (which must outlive the tokens) or, for doc
// comment literals and literals whose line ends were CRLF, into the Arena.
// A byte order mark, a `#!` shebang line (not `#![`) and a `---`
// frontmatter block at the start of the text are skipped; CRLF counts as LF.
//
// Linear in the size of the text, with no recursion on nesting depth.
#pragma once

#include "syntax/arena.h"
#include "syntax/edition.h"
#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/source_map.h"
#include "syntax/string_view.h"
#include "syntax/token_stream.h"

namespace syntax {

// The stream of a text that lexed, or the first error in it.
class LexResult {
 public:
  LexResult(TokenStream stream) : stream_(syntax::move(stream)) {}  // NOLINT
  LexResult(Error error) : error_(syntax::move(error)) {}           // NOLINT

  [[nodiscard]] auto ok() const -> bool { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Valid only when ok().
  [[nodiscard]] auto stream() -> TokenStream& { return stream_; }
  [[nodiscard]] auto stream() const -> const TokenStream& { return stream_; }
  // Valid only when !ok().
  [[nodiscard]] auto error() const -> const Error& { return *error_; }

 private:
  TokenStream stream_;
  Optional<Error> error_;
};

// Lexes `source` as one file registered in `sources` under `name`, by the
// rules of `edition`.
[[nodiscard]] auto lex(StringView source, SourceMap& sources, Arena& arena,
                       StringView name = "<source>",
                       Edition edition = Edition::E2021) -> LexResult;

// Lexes a fragment with every token at `span`, without a SourceMap: quote
// templates are lexed this way (edition 2021). Skips no BOM, shebang or
// frontmatter.
[[nodiscard]] auto lex_at(StringView source, Span span, Arena& arena)
    -> LexResult;

}  // namespace syntax
