// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_type(ParseStream& in) -> Type* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_type_no_bounds(ParseStream& in) -> Type* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_bounds(ParseStream& in, BoundList&, bool) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

auto parse_type_param_bound(ParseStream& in) -> TypeParamBound* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_return_type(ParseStream& in, ReturnType*&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

}  // namespace syntax
