// Token streams: flat, balanced sequences of tokens (see token.h).
#pragma once

#include "syntax/check.h"
#include "syntax/integers.h"
#include "syntax/slice.h"
#include "syntax/string.h"
#include "syntax/token.h"
#include "syntax/vector.h"

namespace syntax {

// A read-only view of a balanced run of entries: whole token trees, never
// half a group.
using TokenSlice = Slice<const Token>;

class TokenStream {
 public:
  TokenStream() = default;

  // Appends an identifier, punctuation character or literal.
  void push(const Token& token) {
    check(token.kind() == TokenKind::Ident ||
              token.kind() == TokenKind::Punct ||
              token.kind() == TokenKind::Literal,
          "a token stream's push takes an identifier, punctuation or literal");
    entries_.push_back(token);
  }
  // Opens a group; entries pushed until the matching close_group() are its
  // inner stream.
  void open_group(Delimiter delimiter, Span whole, Span open_delimiter);
  // Opens a group from an Open entry of another stream (keeps its origin).
  void open_group(const Token& open);
  void close_group(Span close_delimiter);
  // Closes the innermost group from a Close entry of another stream.
  void close_group(const Token& close);
  // Appends whole token trees.
  void append(TokenSlice trees);
  // Appends a group around `inner`, at `span` for the group and both
  // delimiters.
  void push_group(Delimiter delimiter, Span span, TokenSlice inner);

  [[nodiscard]] auto entries() const -> TokenSlice { return entries_; }
  [[nodiscard]] auto size() const -> size_t { return entries_.size(); }
  [[nodiscard]] auto empty() const -> bool { return entries_.empty(); }
  // True when every opened group has been closed.
  [[nodiscard]] auto balanced() const -> bool { return open_groups_.empty(); }

  void reserve(size_t entries) { entries_.reserve(entries); }
  void clear();

  // Direct access for in-place rewrites that keep the structure (renaming an
  // identifier, changing a span).
  [[nodiscard]] auto mutable_entries() -> Slice<Token> { return entries_; }

 private:
  Vector<Token> entries_;
  Vector<uint32_t> open_groups_;  // positions of unclosed Open entries
};

// The number of entries the token tree starting at `trees[0]` occupies.
[[nodiscard]] inline auto tree_size(TokenSlice trees) -> size_t {
  return trees.front().kind() == TokenKind::Open
             ? trees.front().inner_size() + 2
             : 1;
}

// The inner stream of the group whose Open entry is `trees[0]`.
[[nodiscard]] inline auto group_inner(TokenSlice trees) -> TokenSlice {
  return trees.subspan(1, trees.front().inner_size());
}

// Text in the compiler's token-stream notation: tokens separated by one
// space, joint punctuation glued to what follows, groups in their
// delimiters (`(a , b)`, `[]`, and `{ x }` with a space inside non-empty
// braces), invisible groups as their inner tokens. Used by tests and tools
// to compare streams without caring about layout.
//
// rustc's own `TokenStream::to_string` runs its pretty printer, whose
// layout (line breaks around braces, `,` and `.` glued to their
// neighbours) is heuristic and changes between releases; this notation is
// the same on every stream of the same tokens, and lexing it again gives
// the same tokens and spacing back.
[[nodiscard]] auto to_string(TokenSlice trees) -> String;
[[nodiscard]] inline auto to_string(const TokenStream& stream) -> String {
  return to_string(stream.entries());
}

}  // namespace syntax
