// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_generics(ParseStream& in, Generics*&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

auto parse_generic_param(ParseStream& in) -> GenericParam* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_where_clause(ParseStream& in, WhereClause*&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

auto parse_where_predicate(ParseStream& in) -> WherePredicate* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_bound_lifetimes(ParseStream& in, BoundLifetimes*&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

}  // namespace syntax
