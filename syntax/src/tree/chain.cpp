// The chain fields of nodes.def, looked up by node kind.
#include "syntax/chain.h"

namespace syntax {

// Expands to one case per node kind in nodes.def, each a compile-time constant.
auto is_chain_link(NodeKind kind) -> bool {
  switch (kind) {
#define NODE(Name, snake, Category) \
  case NodeKind::Name:              \
    return kIsChainLink<Name>;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
  }
  return false;
}

// Returns the address of the field, not its value, so that a caller can also replace the next
// link. Kinds without a chain field reach the `return nullptr` in END.
auto chain_slot(Node& node) -> Expr** {
  switch (node.kind) {
#define NODE(Name, snake, Category) \
  case NodeKind::Name: {            \
    [[maybe_unused]] auto& link = static_cast<Name&>(node);
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define CHAIN_FIELD(Type, name) return &link.name;
#define END       \
  return nullptr; \
  }
#include "syntax/nodes.def"
  }
  return nullptr;
}

}  // namespace syntax
