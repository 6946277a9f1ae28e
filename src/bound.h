// The `Send` and `Sync` bounds a default method may need on `Self`.
#pragma once

#include "syntax/integers.h"
#include "syntax/string_view.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"

namespace velkan {

class InferredBound {
 public:
  enum Value : uint8_t { Send, Sync };

  constexpr InferredBound(Value value) : value_(value) {}  // NOLINT: a value

  [[nodiscard]] constexpr auto as_str() const -> syntax::StringView {
    return value_ == Send ? "Send" : "Sync";
  }
  // Appends `::core::marker::Send` (or `Sync`), all at the call site.
  void to_tokens(syntax::TokenStream& out) const;
  // Whether the identifier is written `Send` (or `Sync`).
  [[nodiscard]] auto matches(const syntax::Ident& ident) const -> bool {
    return ident.is(as_str());
  }

  friend constexpr auto operator==(InferredBound, InferredBound)
      -> bool = default;

 private:
  Value value_;
};

// `Sync`, `Send`, both, or neither, in that order: a list that needs no
// allocation.
class InferredBounds {
 public:
  constexpr InferredBounds() = default;
  constexpr InferredBounds(InferredBound first)  // NOLINT: a list of one
  {
    push(first);
  }
  constexpr InferredBounds(InferredBound first, InferredBound second) {
    push(first);
    push(second);
  }

  // There is room for two, which is every bound there is.
  constexpr void push(InferredBound bound) { bounds_[size_++] = bound; }
  [[nodiscard]] constexpr auto begin() const -> const InferredBound* {
    return bounds_;
  }
  [[nodiscard]] constexpr auto end() const -> const InferredBound* {
    return bounds_ + size_;
  }
  [[nodiscard]] constexpr auto size() const -> size_t { return size_; }

 private:
  InferredBound bounds_[2] = {InferredBound::Send, InferredBound::Send};
  size_t size_ = 0;
};

// Whether a trait's supertrait list already names `bound`, as `Send` or as
// `std::marker::Send`/`core::marker::Send` (with or without a leading `::`).
// Lifetimes and other non-trait bounds are skipped; imports under another
// name and where-clause bounds are not recognised.
[[nodiscard]] auto has_bound(const syntax::BoundList& supertraits,
                             InferredBound bound) -> bool;

// The bounds `Self` needs, besides `'velkan`, for a method that has a
// receiver or names `Self`: chosen from how the method takes `self` (shared
// reference: `Sync`; `self: Arc<Self>`: `Sync`, `Send`; anything else, or no
// receiver: `Send`), and kept only for a trait's default method whose trait
// does not list the bound already. `supertraits` is null outside a trait
// definition. Under `?Send` there are none.
[[nodiscard]] auto inferred_bounds(const syntax::Signature& sig,
                                   const syntax::BoundList* supertraits,
                                   bool has_default, bool not_send)
    -> InferredBounds;

}  // namespace velkan
