// The default descent of walkers. The node kinds that walks spend their
// time in have a descent generated from nodes.def; every other kind is
// walked by one loop over the field table (node_table.h), which compiles to
// far less than a function per kind. Both visit the fields in source order
// and call the same hooks.
#include "syntax/node_table.h"
#include "syntax/visit.h"

namespace syntax {

namespace {

// The kinds walked most, in the expansion of async methods and in the
// corpus alike: paths above all, then the common types, expressions and
// statements.
template <class T>
constexpr bool kGeneratedWalk = false;
#define GENERATED(Name) \
  template <>           \
  constexpr bool kGeneratedWalk<Name> = true;
GENERATED(Path)
GENERATED(PathSegment)
GENERATED(AngleBracketedArgs)
GENERATED(GenericArgType)
GENERATED(TypePath)
GENERATED(ExprPath)
GENERATED(PatIdent)
GENERATED(StmtExpr)
GENERATED(StmtLocal)
GENERATED(Block)
GENERATED(TypeReference)
GENERATED(TypeTuple)
GENERATED(TraitBound)
GENERATED(ExprCall)
GENERATED(ExprMethodCall)
GENERATED(ExprBinary)
GENERATED(ExprField)
GENERATED(ExprLit)
GENERATED(FnArgTyped)
GENERATED(Signature)
GENERATED(ReturnType)
GENERATED(Attribute)
#undef GENERATED

// The generated descent of kind T, given a node of that kind (defined
// below).
template <class T>
void walk_generated(VisitorMut& visitor, Node& node);
#define NODE(Name, snake, Category) \
  template <>                       \
  void walk_generated<Name>(VisitorMut & visitor, Node & node);
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
void walk_by_table(VisitorMut& visitor, Node& node);

// The default descent of each kind, and what visits a node of each kind:
// its hook if it has one, else its descent. Tables indexed by kind, where
// switches over every kind would be as many calls to compile.
using Walker = void (*)(VisitorMut&, Node&);
template <class T>
constexpr auto descent_of() -> Walker {
  if constexpr (kGeneratedWalk<T>) {
    return &walk_generated<T>;
  } else {
    return &walk_by_table;
  }
}
template <class T>
constexpr Walker kDescent = descent_of<T>();
constexpr Walker kDescents[] = {
#define NODE(Name, snake, Category) kDescent<Name>,
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
};

template <class T>
constexpr Walker kVisit = kDescent<T>;
#define HOOK(Name, snake)                                    \
  void visit_hook_##snake(VisitorMut& visitor, Node& node) { \
    visitor.visit_##snake(static_cast<Name&>(node));         \
  }                                                          \
  template <>                                                \
  constexpr Walker kVisit<Name> = &visit_hook_##snake;
VISIT_HOOKS(HOOK)
#undef HOOK
constexpr Walker kVisits[] = {
#define NODE(Name, snake, Category) kVisit<Name>,
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
};

void dispatch(VisitorMut& visitor, Node& node) {
  kVisits[static_cast<size_t>(node.kind)](visitor, node);
}

// The hook of a category slot, which may replace the node in it.
template <class T>
struct SlotHook {
  static constexpr bool kExists = false;
};
#define CATEGORY(Name, snake)                             \
  template <>                                             \
  struct SlotHook<Name> {                                 \
    static constexpr bool kExists = true;                 \
    static void visit(VisitorMut& visitor, Name*& slot) { \
      visitor.visit_##snake(slot);                        \
    }                                                     \
  };
#include "syntax/nodes.def"

// The generated descent: one overload per kind of field.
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
  if (slot == nullptr) return;
  if constexpr (SlotHook<T>::kExists) {
    SlotHook<T>::visit(visitor, slot);
  } else {
    kVisit<T>(visitor, *slot);
  }
}
template <class T, class Sep>
void walk_field(VisitorMut& visitor, Punctuated<T, Sep>& list) {
  for (auto& pair : list.pairs) walk_field(visitor, pair.value);
}
template <class T, size_t N>
void walk_field(VisitorMut& visitor, SmallVector<T, N>& list) {
  for (auto& element : list) walk_field(visitor, element);
}

// Defined for every kind; only those of kGeneratedWalk are compiled.
#define NODE(Name, snake, Category)                                \
  template <>                                                      \
  [[maybe_unused]] void walk_generated<Name>(VisitorMut & visitor, \
                                             Node & of_kind) {     \
    auto& node = static_cast<Name&>(of_kind);                      \
    [[maybe_unused]] Expr** chain = nullptr;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) walk_field(visitor, node.name);
#define CHAIN_FIELD(Type, name) \
  if (visitor.hand_over_chain_field(node, node.name)) chain = &node.name;
#define END                                         \
  if (chain != nullptr) visitor.walk_chain(*chain); \
  }
#include "syntax/nodes.def"

// The descent read from the field table.
void visit_slot(VisitorMut& visitor, CategoryId category, unsigned char* at) {
  switch (category) {
#define CATEGORY(Name, snake)                             \
  case CategoryId::Name:                                  \
    visitor.visit_##snake(*reinterpret_cast<Name**>(at)); \
    return;
#include "syntax/nodes.def"
    case CategoryId::None:
      return;
  }
}

// A field or list element that holds an identifier, a lifetime or a node.
void walk_value(VisitorMut& visitor, FieldKind kind, CategoryId category,
                unsigned char* at) {
  switch (kind) {
    case FieldKind::Ident: {
      auto& ident = *reinterpret_cast<Ident*>(at);
      if (ident.present()) visitor.visit_ident(ident);
      return;
    }
    case FieldKind::Lifetime: {
      auto& lifetime = *reinterpret_cast<Lifetime*>(at);
      if (lifetime.present()) visitor.visit_lifetime(lifetime);
      return;
    }
    case FieldKind::Slot:
      if (node_at(at) != nullptr) visit_slot(visitor, category, at);
      return;
    case FieldKind::Child:
      if (Node* child = node_at(at)) dispatch(visitor, *child);
      return;
    default:
      return;
  }
}

// The elements of a list field as they are when the walk reaches it, as a
// loop over the list would see them.
[[gnu::noinline]] void walk_list(VisitorMut& visitor, const FieldInfo& field,
                                 ListElements list) {
  for (uint32_t i = 0; i < list.size; ++i) {
    walk_value(visitor, field.element, field.category,
               list.data + static_cast<size_t>(i) * field.stride);
  }
}

void walk_by_table(VisitorMut& visitor, Node& node) {
  unsigned char* bytes = bytes_of(node);
  Expr** chain = nullptr;
  for (const FieldInfo* field = node_info(node.kind).children;
       field->kind != FieldKind::End; ++field) {
    unsigned char* at = bytes + field->offset;
    if (field->kind == FieldKind::List ||
        field->kind == FieldKind::Punctuated) {
      ListElements list = list_elements(*field, at);
      if (list.size != 0) walk_list(visitor, *field, list);
    } else if (field->chain) {
      auto& slot = *reinterpret_cast<Expr**>(at);
      if (visitor.hand_over_chain_field(node, slot)) chain = &slot;
    } else {
      walk_value(visitor, field->kind, field->category, at);
    }
  }
  if (chain != nullptr) visitor.walk_chain(*chain);
}

}  // namespace

void walk(VisitorMut& visitor, Node& node) {
  kDescents[static_cast<size_t>(node.kind)](visitor, node);
}

void visit_node(VisitorMut& visitor, Node& node) { dispatch(visitor, node); }

#define CATEGORY(Name, snake) \
  void VisitorMut::visit_##snake(Name*& slot) { dispatch(*this, *slot); }
#include "syntax/nodes.def"
#define HOOK(Name, snake) \
  void VisitorMut::visit_##snake(Name& node) { kDescent<Name>(*this, node); }
VISIT_HOOKS(HOOK)
#undef HOOK

void VisitorMut::visit_ident(Ident&) {}
void VisitorMut::visit_lifetime(Lifetime& lifetime) {
  if (lifetime.ident.present()) visit_ident(lifetime.ident);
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

}  // namespace syntax
