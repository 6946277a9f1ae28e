// A method of an impl block declared with `;` instead of a body, which the
// syntax tree keeps as raw tokens, given the structure of a method.
#pragma once

#include "syntax/optional.h"
#include "syntax/parse_stream.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"

namespace velkan {

struct VerbatimFn {
  syntax::Attrs attrs;
  syntax::Visibility* vis = nullptr;
  syntax::Token defaultness;
  syntax::Signature* sig = nullptr;
  syntax::Token semi_token;

  // Outer attributes, visibility, optional `default`, signature, `;`. Does
  // not require the stream to end after the `;`.
  static auto parse(syntax::ParseStream& in) -> syntax::Optional<VerbatimFn>;
  // Appends the fields in order, adding and reordering nothing.
  void to_tokens(syntax::TokenStream& out) const;
};

}  // namespace velkan
