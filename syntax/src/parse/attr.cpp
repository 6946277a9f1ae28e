// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_outer_attrs(ParseStream& in, Attrs&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

auto parse_inner_attrs(ParseStream& in, Attrs&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

auto parse_outer_attr(ParseStream& in) -> Attribute* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_visibility(ParseStream& in) -> Visibility* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_macro_rest(ParseStream& in, Path*) -> Macro* {
  in.fail_here("not yet parsed");
  return nullptr;
}

}  // namespace syntax
