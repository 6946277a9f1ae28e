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

// Appends the tokens of a node of any kind.
void print(const Node& node, TokenStream& out);

// Appends a token field that is present: a group boundary for Open and
// Close entries, the token itself otherwise.
void print_present_token(const Token& token, TokenStream& out);

// Appends one token field, nothing if Absent. Only the test of presence is
// inline: the printers call this for every token field, and the rest inlined
// into each of them would multiply the compiled code for no gain (each
// present token costs a call either way).
inline void print_token(const Token& token, TokenStream& out) {
  if (token.present()) print_present_token(token, out);
}

}  // namespace syntax
