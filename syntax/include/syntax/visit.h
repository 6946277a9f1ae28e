// Mutable walkers over the syntax tree.
//
// A walker derives from VisitorMut and overrides the hooks of the node kinds
// it cares about. Every hook's default is the default descent: visit each
// child in source order. An override does its own work and then calls
// `walk(*this, node)` to continue below the node, or returns without it to
// stop there. Category hooks receive the slot that holds the node
// (`Type*&`), so a walker can replace the node in place.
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

class VisitorMut {
 public:
  virtual ~VisitorMut() = default;

  // Category slots: the default dispatches to the hook of the node's kind.
#define CATEGORY(Name, snake) virtual void visit_##snake(Name*& slot);
  // Node kinds and structs: the default descends into the children.
#define NODE(Name, snake, Category) virtual void visit_##snake(Name& node);
#define STRUCT(Name, snake) virtual void visit_##snake(Name& node);
#include "syntax/nodes.def"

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

// The default descent into each node's children, in source order.
#define NODE(Name, snake, Category) void walk(VisitorMut& visitor, Name& node);
#define STRUCT(Name, snake) void walk(VisitorMut& visitor, Name& node);
#include "syntax/nodes.def"

// Dispatch on the kind of a category node, without a slot.
#define CATEGORY(Name, snake) void visit_node(VisitorMut& visitor, Name& node);
#include "syntax/nodes.def"

}  // namespace syntax
