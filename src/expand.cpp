#include "expand.h"

#include "syntax/print.h"

namespace velkan {

void expand(Item& /*item*/, bool /*not_send*/) {}

void print_item(const Item& item, syntax::TokenStream& out) {
  switch (item.kind()) {
    case Item::Kind::TraitDef: syntax::print(item.trait_def(), out); return;
    case Item::Kind::TraitImpl: syntax::print(item.trait_impl(), out); return;
  }
}

}  // namespace velkan
