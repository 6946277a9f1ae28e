// A token in the tests' compact notation: identifiers and literals are their
// text (`r#fn`), punctuation its character with `~` when Joint, groups their
// delimiter characters (`?` for an invisible group).
#pragma once

#include <string>

#include "syntax/token.h"

namespace syntax::testing {

inline auto token_shape(const Token& token) -> std::string {
  std::string out;
  switch (token.kind()) {
    case TokenKind::Ident:
      if (token.is_raw()) out += "r#";
      out += token.text();
      break;
    case TokenKind::Literal:
      out += token.text();
      break;
    case TokenKind::Punct:
      out += token.ch();
      if (token.spacing() == Spacing::Joint) out += '~';
      break;
    case TokenKind::Open:
      out += "({[?"[static_cast<int>(token.delimiter())];
      break;
    case TokenKind::Close:
      out += ")}]?"[static_cast<int>(token.delimiter())];
      break;
    case TokenKind::Absent:
      out += "absent";
      break;
  }
  return out;
}

}  // namespace syntax::testing
