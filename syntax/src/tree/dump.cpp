// The indented debug dump of a tree, one line per field, read from the
// field table.
#include "syntax/dump.h"

#include "syntax/algorithm.h"
#include "syntax/chain.h"
#include "syntax/node_table.h"
#include "syntax/print.h"
#include "syntax/string.h"
#include "syntax/string_view.h"

namespace syntax {

namespace {

// Walks a tree depth first and collects the text in out_. node() writes the kind's name, fields()
// steps through the node's table entries, and value() writes one entry, calling node() again for a
// child. depth_ is the level of the current node and must be restored after each child. Absent
// tokens, null children and empty lists leave no line.
class Dumper {
 public:
  // Moves the text out, so it is meant as the last call on a Dumper.
  auto result() -> String { return syntax::move(out_); }

  void node(const Node& node);

 private:
  // The fields of `node` from `first` up to (not including) `last`, an
  // entry of its table or its End.
  void fields(const Node& node, const FieldInfo* first, const FieldInfo* last);
  void header(const Node& node) {
    indent(depth_);
    out_ += node_kind_name(node.kind);
    out_ += '\n';
  }

  // The value at `at`, which `field` describes as holding `kind`. Lists
  // give one line per element, under the list's name.
  void value(const FieldInfo& field, FieldKind kind, const unsigned char* at);

  void token(StringView name, const Token& token) {
    if (!token.present()) return;
    line(name);
    out_ += token_text(token);
    out_ += '\n';
  }
  // `count` is the room in the operator, not its length: the first token decides if it is present,
  // and unused places add nothing, since token_text() gives "" for an absent token.
  void tokens(StringView name, const unsigned char* at, size_t count) {
    const auto* op = reinterpret_cast<const Token*>(at);
    if (!op[0].present()) return;
    line(name);
    for (size_t i = 0; i < count; ++i) out_ += token_text(op[i]);
    out_ += '\n';
  }
  // Two spaces a level; past kMaxIndent levels, the level's number, so that
  // the dump of a long chain stays linear in its length.
  static constexpr int kMaxIndent = 32;
  void indent(int depth) {
    // Depth 3 gives 6 spaces; depth 40 gives 64 spaces and then "[40] ".
    out_.append(static_cast<size_t>(min(depth, kMaxIndent)) * 2, ' ');
    if (depth > kMaxIndent) out_ += "[" + to_string(depth) + "] ";
  }
  // Fields stand one level below their node's header. The line is left open, and the caller adds
  // the value and the newline.
  void line(StringView name) {
    indent(depth_ + 1);
    out_ += name;
    out_ += ": ";
  }
  static auto token_text(const Token& token) -> String {
    switch (token.kind()) {
      case TokenKind::Ident:
        return (token.is_raw() ? "r#" : "") + String(token.text());
      case TokenKind::Literal:
        return String(token.text());
      case TokenKind::Punct:
        return String().append(1, token.ch());
      case TokenKind::Open:
      case TokenKind::Close: {
        static constexpr const char* kOpen[] = {"(", "{", "[", "⟦"};
        static constexpr const char* kClose[] = {")", "}", "]", "⟧"};
        // The delimiter's numeric value picks the text, so both arrays must keep the order of the
        // Delimiter enum. Groups without delimiters get visible brackets here, unlike in
        // to_string().
        auto index = static_cast<size_t>(token.delimiter());
        return token.kind() == TokenKind::Open ? kOpen[index] : kClose[index];
      }
      case TokenKind::Absent:
        return "";
    }
    return "";
  }

  String out_;
  int depth_ = 0;
};

// `kind` decides how the bytes at `at` are read, so it must match what lies there. It is separate
// from field.kind because list elements come through here with the list's field but their own
// kind.
void Dumper::value(const FieldInfo& field, FieldKind kind,
                   const unsigned char* at) {
  switch (kind) {
    case FieldKind::Token:
      token(field.name, *reinterpret_cast<const Token*>(at));
      return;
    case FieldKind::Op2:
      tokens(field.name, at, 2);
      return;
    case FieldKind::Op3:
      tokens(field.name, at, 3);
      return;
    case FieldKind::TokenList: {
      const auto& list = *reinterpret_cast<const TokenList*>(at);
      if (list.empty()) return;
      line(field.name);
      out_ += to_string(list);
      out_ += '\n';
      return;
    }
    case FieldKind::Ident:
      token(field.name, reinterpret_cast<const Ident*>(at)->token);
      return;
    case FieldKind::Lifetime: {
      const auto& lifetime = *reinterpret_cast<const Lifetime*>(at);
      if (!lifetime.present()) return;
      line(field.name);
      out_ += '\'';
      out_ += lifetime.name();
      out_ += '\n';
      return;
    }
    case FieldKind::Slot:
    case FieldKind::Child: {
      const Node* child = node_at(at);
      if (child == nullptr) return;
      line(field.name);
      out_ += '\n';
      // The child's header gets the same indent as the name line above it, since line() already
      // wrote one level deeper: for a node at depth 0, both have 2 spaces.
      ++depth_;
      node(*child);
      --depth_;
      return;
    }
    case FieldKind::List:
    case FieldKind::Punctuated: {
      ListElements list = list_elements(field, at);
      // Steps by the stride, which for a punctuated list spans the element and its separator.
      // Separators are therefore not dumped, and each element repeats the field's name.
      for (uint32_t i = 0; i < list.size; ++i) {
        value(field, field.element, list.data + i * field.stride);
      }
      return;
    }
    case FieldKind::End:
      return;
  }
}

void Dumper::fields(const Node& node, const FieldInfo* first,
                    const FieldInfo* last) {
  const unsigned char* bytes = bytes_of(node);
  for (const FieldInfo* field = first; field != last; ++field) {
    value(*field, field->kind, bytes + field->offset);
  }
}

// Ordinary nodes are dumped by recursion through value(). For chain links, the chain field is
// never passed to value(), so a long chain does not add a nested node() call for each link.
void Dumper::node(const Node& node) {
  const FieldInfo* first = node_info(node.kind).fields;
  const FieldInfo* end = first;
  while (end->kind != FieldKind::End) ++end;
  if (!is_chain_link(node.kind)) {
    header(node);
    fields(node, first, end);
    return;
  }
  // Each link's chain field holds the next link, one level deeper.
  unroll_chain(
      static_cast<const Expr&>(node),
      [&](const Expr& link, ChainPart part) {
        const FieldInfo* link_first = node_info(link.kind).fields;
        const FieldInfo* chain = link_first;
        // The cast is needed because chain_slot() takes a mutable node; the slot is just read
        // here.
        auto* slot = chain_slot(const_cast<Expr&>(link));
        // Finds the table entry of the chain field by comparing addresses. There is no test for
        // End, so the slot must belong to a field in the link's table.
        while (bytes_of(link) + chain->offset !=
               reinterpret_cast<const unsigned char*>(slot)) {
          ++chain;
        }
        // A link is visited twice: Before writes the header and the fields ahead of the chain
        // field, After writes those behind it. The dump thus keeps field order, with the rest of
        // the chain in between.
        if (part == ChainPart::Before) {
          header(link);
          fields(link, link_first, chain);
          if (*slot != nullptr) {
            line(chain->name);
            out_ += '\n';
          }
          // Raised even when the slot is null, because the After visit lowers it regardless.
          ++depth_;
        } else {
          --depth_;
          const FieldInfo* link_end = chain;
          while (link_end->kind != FieldKind::End) ++link_end;
          // Starts behind the chain field, whose contents have been written between the two
          // visits.
          fields(link, chain + 1, link_end);
        }
      },
      [&](const Expr& last) { this->node(last); });
}

}  // namespace

// Uses a fresh Dumper for each call, so the given node is at depth 0. The text ends with a
// newline.
auto dump(const Node& node) -> String {
  Dumper dumper;
  dumper.node(node);
  return dumper.result();
}

auto node_kind_name(NodeKind kind) -> StringView {
  return node_info(kind).name;
}

}  // namespace syntax
