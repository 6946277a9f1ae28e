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

#include <cstdint>
#include <functional>
#include <string>

#include "syntax/token_stream.h"

namespace velkan::tools {

struct PrettyOptions {
  // Annotation of a token's span, written after the token as a comment
  // (`fn/*3:1*/`); no annotations when empty.
  std::function<std::string(syntax::Span)> label;
  // Source line of a span, 0 when it has none. Where the printer breaks a
  // line and the source had a blank line between the two tokens, the output
  // keeps one blank line.
  std::function<uint32_t(syntax::Span)> line;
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
