// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_pat(ParseStream& in) -> Pat* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_pat_no_top_alt(ParseStream& in) -> Pat* {
  in.fail_here("not yet parsed");
  return nullptr;
}

}  // namespace syntax
