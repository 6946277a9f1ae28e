// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_path(ParseStream& in, PathStyle) -> Path* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_qualified_path(ParseStream& in, PathStyle, QSelf*&) -> Path* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_angle_bracketed_args(ParseStream& in, const Op2&) -> AngleBracketedArgs* {
  in.fail_here("not yet parsed");
  return nullptr;
}

}  // namespace syntax
