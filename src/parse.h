// The annotated item: a trait definition or an impl block that names a
// trait.
#pragma once

#include "syntax/optional.h"
#include "syntax/parse_stream.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"

namespace velkan {

class Item {
 public:
  enum class Kind { TraitDef, TraitImpl };

  [[nodiscard]] static auto trait_def(syntax::ItemTrait* trait) -> Item {
    return Item(Kind::TraitDef, trait, nullptr);
  }
  [[nodiscard]] static auto trait_impl(syntax::ItemImpl* impl) -> Item {
    return Item(Kind::TraitImpl, nullptr, impl);
  }

  [[nodiscard]] auto kind() const -> Kind { return kind_; }
  // Valid for the kind the item has.
  [[nodiscard]] auto trait_def() const -> syntax::ItemTrait& { return *trait_; }
  [[nodiscard]] auto trait_impl() const -> syntax::ItemImpl& { return *impl_; }

 private:
  Item(Kind kind, syntax::ItemTrait* trait, syntax::ItemImpl* impl)
      : kind_(kind), trait_(trait), impl_(impl) {}

  Kind kind_;
  syntax::ItemTrait* trait_;
  syntax::ItemImpl* impl_;
};

// Reads the item from `in`: outer attributes, then a trait definition or a
// trait impl. Records the error in the stream's state on failure.
auto parse_item(syntax::ParseStream& in) -> syntax::Optional<Item>;

}  // namespace velkan
