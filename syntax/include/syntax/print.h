// Printing syntax trees back to tokens.
//
// A parsed tree prints as the very tokens it was parsed from, spans and
// spacing included. Nodes built or changed by code print with the tokens and
// spans they hold; where a node needs a token it does not hold (a `:` before
// bounds added to a bare parameter, a `,` between reordered generic
// parameters) the printer supplies one at the call site.
#pragma once

#include "syntax/token_stream.h"
#include "syntax/tree.h"

namespace syntax {

#define CATEGORY(Name, snake) void print(const Name& node, TokenStream& out);
#define NODE(Name, snake, Category) \
  void print(const Name& node, TokenStream& out);
#define STRUCT(Name, snake) void print(const Name& node, TokenStream& out);
#include "syntax/nodes.def"

// Appends one token field: nothing if Absent, a group boundary for Open and
// Close entries.
inline void print_token(const Token& token, TokenStream& out) {
  switch (token.kind()) {
    case TokenKind::Absent:
      return;
    case TokenKind::Open:
      out.open_group(token);
      return;
    case TokenKind::Close:
      out.close_group(token);
      return;
    default:
      out.push(token);
      return;
  }
}

}  // namespace syntax
