// Lifetimes of a rewritten method's arguments: naming the elided ones, and
// bounding `impl Trait` argument types by `'velkan`.
#pragma once

#include "syntax/arena.h"
#include "syntax/string_view.h"
#include "syntax/tree.h"
#include "syntax/vector.h"
#include "syntax/visit.h"

namespace velkan {

// Walks the argument types of one signature: gives each elided reference
// lifetime and each `'_` a fresh name `'life0`, `'life1`, ... in place, and
// records the explicitly named lifetimes it meets. Lifetimes in bounds
// (`dyn Trait + '_`) and `for<'a>` binders are left alone.
class CollectLifetimes : public syntax::VisitorMut {
 public:
  explicit CollectLifetimes(syntax::Arena& arena) : arena_(arena) {}

  // The lifetimes created, in creation order.
  syntax::Vector<syntax::Lifetime> elided;
  // Every explicitly named lifetime met, in order, duplicates included.
  // (`explicit` itself is a C++ keyword.)
  syntax::Vector<syntax::Lifetime> explicit_lifetimes;

  // `'lifeN` with N the number created so far, both tokens at `span`.
  auto next_lifetime(syntax::Span span) -> syntax::Lifetime;
  // The lifetime slot of a reference: filled when empty, visited otherwise.
  void visit_opt_lifetime(const syntax::Token& ampersand,
                          syntax::Lifetime& slot);

  void visit_lifetime(syntax::Lifetime& lifetime) override;
  void visit_receiver(syntax::Receiver& receiver) override;
  void visit_type_reference(syntax::TypeReference& reference) override;
  void visit_lifetime_bound(syntax::LifetimeBound&) override {}
  void visit_bound_lifetimes(syntax::BoundLifetimes&) override {}

 private:
  syntax::Arena& arena_;
};

// Adds the bound `'velkan` first to every `impl Trait` inside an argument
// type, parenthesizing an `impl Trait` that stands where the grammar reads
// one bound: right behind `&`, `*`, or the `->` of a fn pointer or of
// `Fn(..) -> R`. Never enters expressions.
class AddLifetimeToImplTrait : public syntax::VisitorMut {
 public:
  explicit AddLifetimeToImplTrait(syntax::Arena& arena) : arena_(arena) {}

  void visit_type_impl_trait(syntax::TypeImplTrait& node) override;
  void visit_type_reference(syntax::TypeReference& node) override;
  void visit_type_ptr(syntax::TypePtr& node) override;
  void visit_type_bare_fn(syntax::TypeBareFn& node) override;
  void visit_parenthesized_args(syntax::ParenthesizedArgs& node) override;
  void visit_expr(syntax::Expr*&) override {}

 private:
  syntax::Arena& arena_;
};

// Wraps an `impl Trait` held in `slot` in parentheses at `span`; leaves any
// other type alone.
void parenthesize_impl_trait(syntax::Type*& slot, syntax::Span span,
                             syntax::Arena& arena);

// `'name` with both tokens at `span`; `name` must outlive the tree.
[[nodiscard]] auto make_lifetime(syntax::StringView name, syntax::Span span)
    -> syntax::Lifetime;

}  // namespace velkan
