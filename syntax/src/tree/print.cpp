// Printing nodes back to tokens. Most printers are generated from nodes.def
// (each field in order); the few that reorder or supply tokens are written
// below by hand.
#include "syntax/print.h"

#include "syntax/chain.h"

namespace syntax {

[[gnu::noinline]] void print_present_token(const Token& token,
                                           TokenStream& out) {
  switch (token.kind()) {
    case TokenKind::Open:
      out.open_group(token);
      return;
    case TokenKind::Close:
      out.close_group(token);
      return;
    default:
      out.push(token);
      return;
  }
}

namespace {

// The printer of a node or category type. Calls go through it, not through
// `print` itself, so that each call finds its printer by the type alone
// instead of by overload resolution among every node kind's `print`.
template <class T>
constexpr void (*kPrinter)(const T&, TokenStream&) = &print;

void print_field(const Token& token, TokenStream& out) {
  print_token(token, out);
}
template <size_t N>
void print_field(const Array<Token, N>& op, TokenStream& out) {
  for (const Token& token : op) print_token(token, out);
}
void print_field(const TokenList& tokens, TokenStream& out) {
  out.append(tokens);
}
void print_field(const Ident& ident, TokenStream& out) {
  print_token(ident.token, out);
}
void print_field(const Lifetime& lifetime, TokenStream& out) {
  print_token(lifetime.apostrophe, out);
  print_token(lifetime.ident.token, out);
}
template <class T>
void print_field(const T* node, TokenStream& out) {
  if (node != nullptr) kPrinter<T>(*node, out);
}

// Lists print out of line, one loop per element type rather than one at
// every list field; most lists at a field (attributes above all) are empty,
// which the inline test catches.
template <class T, class Sep>
[[gnu::noinline]] void print_pairs(const Punctuated<T, Sep>& list,
                                   TokenStream& out) {
  for (const auto& pair : list.pairs) {
    print_field(pair.value, out);
    print_field(pair.sep, out);
  }
}
template <class T, class Sep>
void print_field(const Punctuated<T, Sep>& list, TokenStream& out) {
  if (!list.empty()) print_pairs(list, out);
}
template <class T, size_t N>
[[gnu::noinline]] void print_elements(const SmallVector<T, N>& list,
                                      TokenStream& out) {
  for (const auto& element : list) print_field(element, out);
}
template <class T, size_t N>
void print_field(const SmallVector<T, N>& list, TokenStream& out) {
  if (!list.empty()) print_elements(list, out);
}

// The fields of a chain link before or after its chain field.
void print_chain_part(const Expr& link, ChainPart part, TokenStream& out) {
  switch (link.kind) {
#define NODE(Name, snake, Category)                                 \
  case NodeKind::Name:                                              \
    if constexpr (kIsChainLink<Name>) {                             \
      [[maybe_unused]] const auto& node =                           \
          static_cast<const Name&>(static_cast<const Node&>(link)); \
      ChainPart at = ChainPart::Before;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) \
  if (at == part) print_field(node.name, out);
#define CHAIN_FIELD(Type, name) at = ChainPart::After;
#define END \
  }         \
  return;
#include "syntax/nodes.def"
  }
}

void print_any(const Node& node, TokenStream& out);

// A chain prints link by link, with no recursion along it.
void print_chain(const Expr& top, TokenStream& out) {
  unroll_chain(
      top,
      [&](const Expr& link, ChainPart part) {
        print_chain_part(link, part, out);
      },
      [&](const Expr& end) { print_any(end, out); });
}

// Prints a chain link, its whole chain, and returns true; false for any
// other node.
template <class T>
auto print_as_chain(const T& node, TokenStream& out) -> bool {
  if constexpr (kIsChainLink<T>) {
    print_chain(node, out);
    return true;
  } else {
    return false;
  }
}

void print_with_colon(const Token& colon, bool has_bounds, TokenStream& out) {
  if (colon.present()) {
    print_token(colon, out);
  } else if (has_bounds) {
    out.push(Token::punct(':', Spacing::Alone, Span::call_site()));
  }
}

}  // namespace

// Generated printers for the nodes not printed by hand: each field in order.
// The fields of those printed by hand are print_fields, for printers that
// print them as they stand in some cases.
template <class T>
static void print_fields(const T& node, TokenStream& out);
#define NODE(Name, snake, Category)                \
  void print(const Name& node, TokenStream& out) { \
    if (print_as_chain(node, out)) return;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define NODE_PRINTED_BY_HAND(Name, snake, Category) \
  template <>                                       \
  [[maybe_unused]] void print_fields(const Name& node, TokenStream& out) {
#define STRUCT_PRINTED_BY_HAND(Name, snake) NODE_PRINTED_BY_HAND(Name, snake, _)
#define FIELD(Type, name) print_field(node.name, out);
#define END }
#include "syntax/nodes.def"

namespace {
void print_any(const Node& node, TokenStream& out) {
  switch (node.kind) {
#define NODE(Name, snake, Category)                      \
  case NodeKind::Name:                                   \
    kPrinter<Name>(static_cast<const Name&>(node), out); \
    return;
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
  }
}
}  // namespace

#define CATEGORY(Name, snake) \
  void print(const Name& node, TokenStream& out) { print_any(node, out); }
#include "syntax/nodes.def"

// Lifetime parameters first, then type and const parameters, each group in
// list order. When the list is already in that order every separator is
// printed as parsed; otherwise each printed parameter but the last is
// followed by its own separator or a new `,`, and the last by the list's
// trailing separator, if any.
void print(const Generics& node, TokenStream& out) {
  const auto& pairs = node.params.pairs;
  auto is_lifetime = [&](size_t i) {
    return pairs[i].value->kind == NodeKind::LifetimeParam;
  };
  bool in_order = true;
  for (size_t i = 1; i < pairs.size(); ++i) {
    if (is_lifetime(i) && !is_lifetime(i - 1)) in_order = false;
  }
  if (!node.lt.present() && !node.gt.present() && pairs.empty()) return;
  print_token(node.lt.present()
                  ? node.lt
                  : Token::punct('<', Spacing::Alone, Span::call_site()),
              out);
  if (in_order) {
    print_field(node.params, out);
  } else {
    size_t printed = 0;
    auto emit = [&](size_t i) {
      kPrinter<GenericParam>(*pairs[i].value, out);
      if (++printed < pairs.size()) {
        print_token(pairs[i].sep.present()
                        ? pairs[i].sep
                        : Token::punct(',', Spacing::Alone, Span::call_site()),
                    out);
      } else {
        print_token(pairs.back().sep, out);
      }
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (is_lifetime(i)) emit(i);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (!is_lifetime(i)) emit(i);
    }
  }
  print_token(node.gt.present()
                  ? node.gt
                  : Token::punct('>', Spacing::Alone, Span::call_site()),
              out);
}

void print(const LifetimeParam& node, TokenStream& out) {
  print_field(node.attrs, out);
  print_field(node.lifetime, out);
  print_with_colon(node.colon, !node.bounds.empty(), out);
  print_field(node.bounds, out);
}

void print(const TypeParam& node, TokenStream& out) {
  print_field(node.attrs, out);
  print_field(node.ident, out);
  print_with_colon(node.colon, !node.bounds.empty(), out);
  print_field(node.bounds, out);
  print_field(node.eq, out);
  print_field(node.default_ty, out);
}

// A where clause made by code starts without its `where`: it prints as
// nothing while it has no predicates, and with a `where` at the call site
// once it has some. A parsed one prints as written, `where` alone included.
void print(const WhereClause& node, TokenStream& out) {
  if (!node.where_kw.present()) {
    if (node.predicates.empty()) return;
    // Made at compile time: a keyword's classification is not worth
    // compiling here for one token.
    static constexpr Token kWhere = Token::ident("where", Span::call_site());
    out.push(kWhere);
  }
  print_fields(node, out);
}

}  // namespace syntax
