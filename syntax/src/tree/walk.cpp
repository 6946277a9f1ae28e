// The default descent of walkers, generated from nodes.def.
#include "syntax/visit.h"

namespace syntax {

namespace {

// The hook of a node, struct or category type. Calls go through it so that
// each field finds its hook by the type alone, instead of by overload
// resolution among as many walk_field overloads as there are node kinds.
template <class T>
struct Hook;
#define CATEGORY(Name, snake)                             \
  template <>                                             \
  struct Hook<Name> {                                     \
    static void visit(VisitorMut& visitor, Name*& slot) { \
      visitor.visit_##snake(slot);                        \
    }                                                     \
  };
#define NODE(Name, snake, Category)                       \
  template <>                                             \
  struct Hook<Name> {                                     \
    static void visit(VisitorMut& visitor, Name*& node) { \
      visitor.visit_##snake(*node);                       \
    }                                                     \
  };
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"

// One overload per kind of field. Non-template overloads come first so the
// list templates below find them.
void walk_field(VisitorMut&, Token&) {}
void walk_field(VisitorMut&, Op2&) {}
void walk_field(VisitorMut&, Op3&) {}
void walk_field(VisitorMut&, TokenList&) {}
void walk_field(VisitorMut& visitor, Ident& ident) {
  if (ident.present()) visitor.visit_ident(ident);
}
void walk_field(VisitorMut& visitor, Lifetime& lifetime) {
  if (lifetime.present()) visitor.visit_lifetime(lifetime);
}
template <class T>
void walk_field(VisitorMut& visitor, T*& slot) {
  if (slot != nullptr) Hook<T>::visit(visitor, slot);
}

template <class T, class Sep>
void walk_field(VisitorMut& visitor, Punctuated<T, Sep>& list) {
  for (auto& pair : list.pairs) walk_field(visitor, pair.value);
}
template <class T, size_t N>
void walk_field(VisitorMut& visitor, SmallVector<T, N>& list) {
  for (auto& element : list) walk_field(visitor, element);
}

// The default descent of every node kind, found by type like Hook.
template <class T>
constexpr void (*kWalk)(VisitorMut&, T&) = &walk;

void dispatch(VisitorMut& visitor, Node& node) {
  switch (node.kind) {
#define NODE(Name, snake, Category)                  \
  case NodeKind::Name:                               \
    visitor.visit_##snake(static_cast<Name&>(node)); \
    return;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
  }
}

}  // namespace

#define CATEGORY(Name, snake)                        \
  void visit_node(VisitorMut& visitor, Name& node) { \
    dispatch(visitor, node);                         \
  }                                                  \
  void VisitorMut::visit_##snake(Name*& slot) { dispatch(*this, *slot); }
#define NODE(Name, snake, Category) \
  void VisitorMut::visit_##snake(Name& node) { kWalk<Name>(*this, node); }
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"

void VisitorMut::visit_ident(Ident&) {}
void VisitorMut::visit_lifetime(Lifetime& lifetime) {
  walk_field(*this, lifetime.ident);
}

// A link that walk_chain is visiting hands its chain field back to that
// loop; any other link starts a loop of its own once its other fields are
// walked.
auto VisitorMut::hand_over_chain_field(Node& link, Expr*& child) -> bool {
  if (chain_step_.link != &link) return true;
  chain_step_ = {.link = nullptr, .next = &child};
  return false;
}

void VisitorMut::walk_chain(Expr*& first) {
  ChainStep outer = chain_step_;
  Expr** next = &first;
  while (next != nullptr && *next != nullptr) {
    chain_step_ = {.link = *next, .next = nullptr};
    visit_expr(*next);
    next = chain_step_.next;
  }
  chain_step_ = outer;
}

#define NODE(Name, snake, Category)            \
  void walk(VisitorMut& visitor, Name& node) { \
    [[maybe_unused]] Expr** chain = nullptr;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) walk_field(visitor, node.name);
#define CHAIN_FIELD(Type, name) \
  if (visitor.hand_over_chain_field(node, node.name)) chain = &node.name;
#define END                                         \
  if (chain != nullptr) visitor.walk_chain(*chain); \
  }
#include "syntax/nodes.def"

}  // namespace syntax
