// Placeholder until this grammar area is written: every entry fails.
#include "syntax/parse.h"

namespace syntax {

auto peek_item(const ParseStream& in) -> bool {
  (void)in;
  return false;
}

auto parse_item(ParseStream& in, Attrs, ItemContext) -> Item* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_file(ParseStream& in) -> File* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_signature(ParseStream& in) -> Signature* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_item_trait(ParseStream& in, Attrs) -> ItemTrait* {
  in.fail_here("not yet parsed");
  return nullptr;
}

auto parse_item_impl(ParseStream& in, Attrs) -> ItemImpl* {
  in.fail_here("not yet parsed");
  return nullptr;
}

}  // namespace syntax
