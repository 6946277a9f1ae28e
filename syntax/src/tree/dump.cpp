// The indented debug dump of a tree, generated from nodes.def.
#include "syntax/dump.h"

#include <string>

#include "syntax/print.h"

namespace syntax {

namespace {

class Dumper {
 public:
  auto result() -> std::string { return std::move(out_); }

  void node(const Node& node);

  void field(std::string_view name, const Token& token) {
    if (!token.present()) return;
    line(name);
    out_ += token_text(token);
    out_ += '\n';
  }
  template <size_t N>
  void field(std::string_view name, const std::array<Token, N>& op) {
    if (!op[0].present()) return;
    line(name);
    for (const Token& token : op) out_ += token_text(token);
    out_ += '\n';
  }
  void field(std::string_view name, const TokenList& tokens) {
    if (tokens.empty()) return;
    line(name);
    out_ += to_string(tokens);
    out_ += '\n';
  }
  void field(std::string_view name, const Ident& ident) {
    field(name, ident.token);
  }
  void field(std::string_view name, const Lifetime& lifetime) {
    if (!lifetime.present()) return;
    line(name);
    out_ += '\'';
    out_ += lifetime.name();
    out_ += '\n';
  }
  void field(std::string_view name, const Node* child) {
    if (child == nullptr) return;
    line(name);
    out_ += '\n';
    ++depth_;
    node(*child);
    --depth_;
  }
  template <class T, class Sep>
  void field(std::string_view name, const Punctuated<T, Sep>& list) {
    for (const auto& pair : list.pairs) element(name, pair.value);
  }
  template <class T, size_t N>
  void field(std::string_view name, const SmallVector<T, N>& list) {
    for (const auto& value : list) element(name, value);
  }

 private:
  void element(std::string_view name, const Node* child) { field(name, child); }
  void element(std::string_view name, const Lifetime& lifetime) {
    field(name, lifetime);
  }
  void line(std::string_view name) {
    out_.append(static_cast<size_t>(depth_) * 2 + 2, ' ');
    out_ += name;
    out_ += ": ";
  }
  static auto token_text(const Token& token) -> std::string {
    switch (token.kind()) {
      case TokenKind::Ident:
        return (token.is_raw() ? "r#" : "") + std::string(token.text());
      case TokenKind::Literal:
        return std::string(token.text());
      case TokenKind::Punct:
        return std::string(1, token.ch());
      case TokenKind::Open:
      case TokenKind::Close: {
        static constexpr const char* kOpen[] = {"(", "{", "[", "⟦"};
        static constexpr const char* kClose[] = {")", "}", "]", "⟧"};
        auto index = static_cast<size_t>(token.delimiter());
        return token.kind() == TokenKind::Open ? kOpen[index] : kClose[index];
      }
      case TokenKind::Absent:
        return "";
    }
    return "";
  }

  std::string out_;
  int depth_ = 0;
};

void Dumper::node(const Node& node) {
  out_.append(static_cast<size_t>(depth_) * 2, ' ');
  out_ += node_kind_name(node.kind);
  out_ += '\n';
  switch (node.kind) {
#define NODE(Name, snake, Category) \
  case NodeKind::Name: {            \
    [[maybe_unused]] const auto& n = static_cast<const Name&>(node);
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) field(#name, n.name);
#define END \
  return;   \
  }
#include "syntax/nodes.def"
  }
}

}  // namespace

auto dump(const Node& node) -> std::string {
  Dumper dumper;
  dumper.node(node);
  return dumper.result();
}

auto node_kind_name(NodeKind kind) -> std::string_view {
  switch (kind) {
#define NODE(Name, snake, Category) \
  case NodeKind::Name:              \
    return #Name;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
  }
  return "?";
}

}  // namespace syntax
