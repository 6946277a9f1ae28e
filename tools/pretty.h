// Readable Rust from a token stream, for velkan-expand and its golden files.
//
// The layout follows rustfmt for the common cases: a line per statement,
// item, field and attribute, four spaces of indentation per brace, `where`
// clauses on lines of their own, and spacing around operators as rustfmt
// writes it. It is a heuristic over tokens, not a formatter over a syntax
// tree; what it guarantees is that lexing the text gives back the same
// tokens with the same spacing (Joint punctuation is written glued, Alone
// punctuation before more punctuation is written with a space).
#pragma once

#include <functional>
#include <string>

#include "syntax/token_stream.h"

namespace velkan::tools {

struct PrettyOptions {
  // Annotation of a token's span, written after the token as a comment
  // (`fn/*3:1*/`); no annotations when empty.
  std::function<std::string(syntax::Span)> label;
  // Whether the source has a blank line between the tokens at `before` and
  // `after`, and nothing but whitespace and comments. Where the printer
  // breaks a line between two such tokens, the output keeps one blank line.
  std::function<bool(syntax::Span before, syntax::Span after)>
      blank_line_between;
};

[[nodiscard]] auto pretty(syntax::TokenSlice trees,
                          const PrettyOptions& options = {}) -> std::string;

// The compiler notation of syntax::to_string, with each token followed by
// its span label as a comment (a Joint punctuation run or a lifetime carries
// one comment after its last token, so that lexing the text again gives the
// same spacing).
[[nodiscard]] auto token_notation(
    syntax::TokenSlice trees,
    const std::function<std::string(syntax::Span)>& label) -> std::string;

}  // namespace velkan::tools
