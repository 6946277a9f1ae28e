// Mutable walkers over the syntax tree.
//
// A walker derives from VisitorMut and overrides the hooks it cares about:
// one per category, which receives the slot that holds the node (`Type*&`)
// so that a walker can replace the node in place, and one per node kind of
// VISIT_HOOKS below. Every hook's default is the default descent: visit each
// child in source order. An override does its own work and then calls
// `walk(*this, node)` to continue below the node, or returns without it to
// stop there. A node kind without a hook of its own is reached through its
// category's hook (or, for a struct, not at all); a walker that needs the
// hook of another kind adds the kind to VISIT_HOOKS.
//
// A flat chain (`a + b + c`, `x.f().g()`, `else if`; chain.h) is walked
// link after link rather than link within link: the hooks of a link return
// before those of the link in its chain field start, and each link's other
// children are visited before the links below it. Every node is still
// visited once, and a hook that does not descend still cuts off everything
// below its node.
//
// Walkers never enter the raw tokens of macro invocations, attribute inputs
// or verbatim nodes; a walker that must rewrite inside them does so on the
// tokens itself.
#pragma once

#include "syntax/tree.h"

namespace syntax {

// The node kinds and structs with a hook of their own: those that walkers
// override or start a walk at. Each hook costs the build a virtual function,
// and the walk a virtual call at every node of its kind.
#define VISIT_HOOKS(HOOK)                             \
  HOOK(Arm, arm)                                      \
  HOOK(Block, block)                                  \
  HOOK(BoundLifetimes, bound_lifetimes)               \
  HOOK(ConstParam, const_param)                       \
  HOOK(ExprBinary, expr_binary)                       \
  HOOK(ExprGroup, expr_group)                         \
  HOOK(ExprPath, expr_path)                           \
  HOOK(File, file)                                    \
  HOOK(GenericArgAssocConst, generic_arg_assoc_const) \
  HOOK(GenericArgConst, generic_arg_const)            \
  HOOK(Generics, generics)                            \
  HOOK(ItemImpl, item_impl)                           \
  HOOK(ItemTrait, item_trait)                         \
  HOOK(LifetimeBound, lifetime_bound)                 \
  HOOK(Macro, macro)                                  \
  HOOK(ParenthesizedArgs, parenthesized_args)         \
  HOOK(PatIdent, pat_ident)                           \
  HOOK(PatPath, pat_path)                             \
  HOOK(Path, path)                                    \
  HOOK(Receiver, receiver)                            \
  HOOK(Signature, signature)                          \
  HOOK(StmtExpr, stmt_expr)                           \
  HOOK(TypeBareFn, type_bare_fn)                      \
  HOOK(TypeImplTrait, type_impl_trait)                \
  HOOK(TypePath, type_path)                           \
  HOOK(TypePtr, type_ptr)                             \
  HOOK(TypeReference, type_reference)

class VisitorMut {
 public:
  virtual ~VisitorMut() = default;

  // Category slots: the default goes on as visit_node.
#define CATEGORY_HOOK(Name, snake) virtual void visit_##snake(Name*& slot);
  NODE_CATEGORIES(CATEGORY_HOOK)
#undef CATEGORY_HOOK
  // Node kinds and structs: the default descends into the children.
#define HOOK(Name, snake) virtual void visit_##snake(Name& node);
  VISIT_HOOKS(HOOK)
#undef HOOK

  // Leaves. The default lifetime hook visits the lifetime's identifier.
  virtual void visit_ident(Ident& ident);
  virtual void visit_lifetime(Lifetime& lifetime);

  // The default descent's steps through chains. At the chain field `child`
  // of `link`: true when the caller is to walk the chain from `child` with
  // walk_chain once the link's other fields are walked, false when the loop
  // that is visiting `link` takes it over.
  auto hand_over_chain_field(Node& link, Expr*& child) -> bool;
  // Visits the links from `first` one by one, then the node that ends them.
  void walk_chain(Expr*& first);

 private:
  // The link that the innermost walk_chain loop is visiting, until its
  // descent reaches its chain field and hands that over as `next`.
  struct ChainStep {
    Node* link = nullptr;
    Expr** next = nullptr;
  };
  ChainStep chain_step_;
};

// The default descent into a node's children, in source order.
void walk(VisitorMut& visitor, Node& node);

// The hook of the node's kind if it has one, else the default descent.
void visit_node(VisitorMut& visitor, Node& node);

}  // namespace syntax
