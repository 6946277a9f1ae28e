/*
 * Splits a bodiless method into fields and prints them back in source order, so changes made to
 * the fields in between reach the output.
 */
#include "verbatim.h"

#include "syntax/parse.h"
#include "syntax/print.h"

namespace velkan {

auto VerbatimFn::parse(syntax::ParseStream& in)
    -> syntax::Optional<VerbatimFn> {
  VerbatimFn fn;
  if (!syntax::parse_outer_attrs(in, fn.attrs)) return syntax::nullopt;
  fn.vis = syntax::parse_visibility(in);
  if (fn.vis == nullptr) return syntax::nullopt;
  fn.defaultness = in.eat_keyword("default");
  fn.sig = syntax::parse_signature(in);
  if (fn.sig == nullptr) return syntax::nullopt;
  if (!in.expect_punct1(';', fn.semi_token)) return syntax::nullopt;
  return fn;
}

// Needs `vis` and `sig` set, as they are after a successful parse; a default-constructed
// VerbatimFn holds null in both.
void VerbatimFn::to_tokens(syntax::TokenStream& out) const {
  for (const syntax::Attribute* attr : attrs) syntax::print(*attr, out);
  syntax::print(*vis, out);
  syntax::print_token(defaultness, out);
  syntax::print(*sig, out);
  syntax::print_token(semi_token, out);
}

}  // namespace velkan
