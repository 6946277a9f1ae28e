// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto parse_block(ParseStream& in) -> Block* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_stmts(ParseStream& in, StmtList&) -> bool {
  in.fail_here("not yet parsed");
  return false;
}

}  // namespace syntax
