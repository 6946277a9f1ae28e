// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_expr(ParseStream& in) -> Expr* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_expr_no_struct(ParseStream& in) -> Expr* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_const_arg(ParseStream& in) -> Expr* {
  in.fail_here("not yet parsed");
  return nullptr;
}

}  // namespace syntax
