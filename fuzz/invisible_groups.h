// The fuzz input dialect for invisible groups. The lexer never makes one
// (only a `macro_rules!` substitution does, around a fragment), so the fuzz
// targets read `$( ... )` in their input as an invisible group around the
// parenthesized tokens, at any depth: `impl $(Shape) for S` hands the parser
// the tokens a `$t:ty` fragment would. The lexer itself is not involved:
// the lexed stream is rewritten afterwards.
#pragma once

#include "syntax/token_stream.h"

namespace velkan::fuzz {

namespace detail {

inline auto opens_invisible_group(syntax::TokenSlice trees) -> bool {
  return trees.size() > 1 && trees[0].is_punct('$') &&
         trees[1].is_open(syntax::Delimiter::Parenthesis);
}

// The invisible group takes the span of the `$` for its open delimiter and
// that of the `)` for its close one, so every span stays unique.
inline void copy_with_invisible_groups(syntax::TokenSlice trees,
                                       syntax::TokenStream& out) {
  while (!trees.empty()) {
    size_t size = syntax::tree_size(trees);
    const syntax::Token& t = trees.front();
    if (opens_invisible_group(trees)) {
      syntax::TokenSlice paren = trees.subspan(1);
      size_t paren_size = syntax::tree_size(paren);
      out.open_group(syntax::Delimiter::None, t.span(), t.span());
      copy_with_invisible_groups(syntax::group_inner(paren), out);
      out.close_group(paren[paren_size - 1].span());
      size = 1 + paren_size;
    } else if (t.kind() == syntax::TokenKind::Open) {
      out.open_group(t);
      copy_with_invisible_groups(syntax::group_inner(trees), out);
      out.close_group(trees[size - 1]);
    } else {
      out.push(t);
    }
    trees = trees.subspan(size);
  }
}

}  // namespace detail

// `lexed` with every `$( ... )` made an invisible group.
[[nodiscard]] inline auto with_invisible_groups(syntax::TokenSlice lexed)
    -> syntax::TokenStream {
  syntax::TokenStream out;
  out.reserve(lexed.size());
  detail::copy_with_invisible_groups(lexed, out);
  return out;
}

}  // namespace velkan::fuzz
