// The fields of every node kind as data: one table, generated from nodes.def.
// Each field is described by where it lies in its node and what it holds,
// so code that treats every field alike (the walkers' default descent, the
// debug dump) is one loop over the table rather than one generated function
// per node kind.
#pragma once

#include "syntax/tree.h"

namespace syntax {

// The categories of nodes.def, for the hook a walker calls on a slot.
enum class CategoryId : uint8_t {
#define CATEGORY_ID(Name, snake) Name,
  NODE_CATEGORIES(CATEGORY_ID)
#undef CATEGORY_ID
      None,
};

enum class FieldKind : uint8_t {
  Token,
  Op2,
  Op3,
  TokenList,
  Ident,
  Lifetime,
  Slot,        // a category pointer, which walkers may replace
  Child,       // a pointer to a struct or to a node of one kind
  List,        // a SmallVector of Slot, Child or Lifetime elements
  Punctuated,  // the same, each element followed by a Token or Op2 separator
  End,         // after the last field of a node
};

struct FieldInfo {
  FieldKind kind = FieldKind::End;
  FieldKind element = FieldKind::End;      // of a List or Punctuated
  FieldKind separator = FieldKind::End;    // of a Punctuated
  CategoryId category = CategoryId::None;  // of a Slot or of Slot elements
  bool chain = false;                      // the node's CHAIN_FIELD
  uint16_t offset = 0;                     // of the field in its node
  uint16_t stride = 0;            // of the elements (or pairs) of a list
  uint16_t separator_offset = 0;  // in a pair of a Punctuated
  uint16_t data_offset = 0;       // of the element pointer in a list
  const char* name = "";
};

// A node's fields as the printer goes through them, in source order. Token
// fields that lie one after the other in the node (Token, Op2, Op3, Ident
// and Lifetime are all tokens) are one step.
enum class PrintOp : uint8_t {
  Tokens,     // `count` tokens from the step's offset
  TokenList,  // raw tokens
  Node,       // a Slot or Child field
  Nodes,      // a List or Punctuated of nodes: each element's pointer, then
              // `count` separator tokens at `separator_offset` in its pair
  TokenRuns,  // a Punctuated of lifetimes: `count` tokens an element
  End,
};

struct PrintStep {
  PrintOp op = PrintOp::End;
  uint8_t count = 0;
  uint16_t offset = 0;
  uint16_t stride = 0;            // of the elements of a list
  uint16_t separator_offset = 0;  // in an element of Nodes
  uint16_t data_offset = 0;       // of the element pointer in a list
};

struct NodeInfo {
  const char* name;         // as written in nodes.def ("ExprBinary")
  const FieldInfo* fields;  // in source order, up to an End entry
  // The same without the fields that hold only tokens (Token, Op2, Op3,
  // TokenList): those a walker goes through.
  const FieldInfo* children;
  const PrintStep* print_steps;  // up to an End step
};

// Indexed by NodeKind.
extern const NodeInfo node_table[];

[[nodiscard]] inline auto node_info(NodeKind kind) -> const NodeInfo& {
  return node_table[static_cast<size_t>(kind)];
}

// Fields are read through their offsets in the node's bytes. A node is laid
// out from its Node base, so a node's address is that of its bytes.
[[nodiscard]] inline auto bytes_of(const Node& node) -> const unsigned char* {
  return reinterpret_cast<const unsigned char*>(&node);
}
[[nodiscard]] inline auto bytes_of(Node& node) -> unsigned char* {
  return reinterpret_cast<unsigned char*>(&node);
}

// The node a Slot or Child field (or element) points to, or null. The
// pointer is read as the Node* it converts to: a node's Node base lies at
// its start.
[[nodiscard]] inline auto node_at(const unsigned char* field) -> Node* {
  Node* node = nullptr;
  __builtin_memcpy(&node, field, sizeof node);
  return node;
}

// The elements of a List or Punctuated field: `size` of them, `stride`
// bytes apart from `data`.
struct ListElements {
  unsigned char* data;
  uint32_t size;
};
[[nodiscard]] inline auto list_elements(uint16_t data_offset,
                                        const unsigned char* at)
    -> ListElements {
  ListElements list{};
  __builtin_memcpy(&list.data, at + data_offset, sizeof list.data);
  __builtin_memcpy(&list.size, at + data_offset + sizeof list.data,
                   sizeof list.size);
  return list;
}
[[nodiscard]] inline auto list_elements(const FieldInfo& field,
                                        const unsigned char* at)
    -> ListElements {
  return list_elements(field.data_offset, at);
}

}  // namespace syntax
