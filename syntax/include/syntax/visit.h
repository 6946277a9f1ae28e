// Mutable walkers over the syntax tree.
//
// A walker derives from VisitorMut and overrides the hooks of the node kinds
// it cares about. Every hook's default is the default descent: visit each
// child in source order. An override does its own work and then calls
// `walk(*this, node)` to continue below the node, or returns without it to
// stop there. Category hooks receive the slot that holds the node
// (`Type*&`), so a walker can replace the node in place.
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
};

// The default descent into each node's children, in source order.
#define NODE(Name, snake, Category) void walk(VisitorMut& visitor, Name& node);
#define STRUCT(Name, snake) void walk(VisitorMut& visitor, Name& node);
#include "syntax/nodes.def"

// Dispatch on the kind of a category node, without a slot.
#define CATEGORY(Name, snake) void visit_node(VisitorMut& visitor, Name& node);
#include "syntax/nodes.def"

}  // namespace syntax
