// Flat chains: `a + b + c`, `x.f()?.g[0]`, `if a {} else if b {} else {}`.
//
// The parser reads a chain in a loop, but the tree it makes is as deep as
// the chain is long: each link holds the rest of the chain in its
// CHAIN_FIELD (nodes.def), the left operand of `+`, the receiver of a method
// call, the `else if` of an `if`. Chains are as long as the source makes
// them, so whatever goes through a whole tree follows chain fields in a loop,
// never by recursion: the printer and the dump unroll each chain with
// `unroll_chain`, and walkers visit its links one after the other (visit.h).
#pragma once

#include "syntax/tree.h"
#include "syntax/vector.h"

namespace syntax {

// True for the node kinds that have a CHAIN_FIELD.
template <class T>
inline constexpr bool kIsChainLink = requires {
  T::kHasChainField;
};

[[nodiscard]] auto is_chain_link(NodeKind kind) -> bool;

// The slot of the node's chain field; null for a kind that has none.
[[nodiscard]] auto chain_slot(Node& node) -> Expr**;

// The two halves of a link's fields: those before its chain field and those
// after it.
enum class ChainPart : bool { Before, After };

// Goes through the chain that starts at `top` in the order its tokens stand:
// `part(link, ChainPart::Before)` for each link from `top` down, `end(node)`
// for the node in the last link's chain field (if any), then
// `part(link, ChainPart::After)` from the last link up to `top`.
template <class Part, class End>
void unroll_chain(const Expr& top, Part part, End end) {
  Vector<const Expr*> links;
  const Expr* node = &top;
  while (node != nullptr && is_chain_link(node->kind)) {
    links.push_back(node);
    part(*node, ChainPart::Before);
    node = *chain_slot(const_cast<Expr&>(*node));
  }
  if (node != nullptr) end(*node);
  for (size_t i = links.size(); i-- > 0;) part(*links[i], ChainPart::After);
}

}  // namespace syntax
