// Printing nodes back to tokens. The node kinds that printing spends its
// time in have a printer generated from nodes.def; every other kind is
// printed by one loop over its print steps (node_table.h), which compiles to
// far less than a function per kind. Both print the fields in order; the few
// kinds that reorder or supply tokens are printed by hand, below.
#include "syntax/print.h"

#include "syntax/chain.h"
#include "syntax/node_table.h"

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

void print_node(const Node& node, TokenStream& out);

// The kinds an expansion of async methods prints most: its signatures, the
// generated types, bounds and statements, and the bodies' top levels. A
// node printed by its steps costs about twice the instructions, but each
// generated printer costs every cold build of the crate about 13 M compiler
// instructions: printing the 26 kinds the corpus needs next by their steps
// costs an expansion 1 % more engine instructions and spares the build
// 0.33 G. Not chain links: those print through print_chain, and the
// generated printer of a child calls its kind's printer directly.
template <class T>
constexpr bool kGeneratedPrinter = false;
#define GENERATED(Name)               \
  static_assert(!kIsChainLink<Name>); \
  template <>                         \
  constexpr bool kGeneratedPrinter<Name> = true;
GENERATED(Path)
GENERATED(PathSegment)
GENERATED(AngleBracketedArgs)
GENERATED(GenericArgType)
GENERATED(TypePath)
GENERATED(TypeReference)
GENERATED(TraitBound)
GENERATED(LifetimeBound)
GENERATED(ExprPath)
GENERATED(ExprLit)
GENERATED(PatIdent)
GENERATED(StmtExpr)
GENERATED(StmtLocal)
GENERATED(StmtMacro)
GENERATED(Block)
GENERATED(Attribute)
GENERATED(Macro)
GENERATED(Signature)
GENERATED(FnArgTyped)
GENERATED(Receiver)
GENERATED(ReturnType)
GENERATED(PredicateType)
GENERATED(PredicateLifetime)
GENERATED(ExprMacro)
GENERATED(GenericArgLifetime)
GENERATED(TypeTraitObject)
GENERATED(ExprAsync)
#undef GENERATED

// The generated printer of kind T, given a node of that kind.
template <class T>
void print_generated(const Node& node, TokenStream& out);

// The fields of a node, for the generated and the hand-written printers.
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
// A child of a known struct or kind goes straight to its printer.
template <class T>
void print_field(const T* node, TokenStream& out) {
  if (node == nullptr) return;
  if constexpr (kGeneratedPrinter<T>) {
    print_generated<T>(*node, out);
  } else {
    print_node(*node, out);
  }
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

// The print steps read tokens that lie one after the other in a node, an
// operator or a lifetime as one array.
static_assert(sizeof(Op2) == 2 * sizeof(Token));
static_assert(sizeof(Op3) == 3 * sizeof(Token));
static_assert(sizeof(Ident) == sizeof(Token));
static_assert(sizeof(Lifetime) == 2 * sizeof(Token));

void print_tokens(const unsigned char* at, size_t count, TokenStream& out) {
  const auto* tokens = reinterpret_cast<const Token*>(at);
  for (size_t i = 0; i < count; ++i) print_token(tokens[i], out);
}

[[gnu::noinline]] void print_list(const PrintStep& step, ListElements list,
                                  TokenStream& out) {
  for (uint32_t i = 0; i < list.size; ++i) {
    const unsigned char* element =
        list.data + static_cast<size_t>(i) * step.stride;
    if (step.op == PrintOp::TokenRuns) {
      print_tokens(element, step.count, out);
    } else {
      print_field(node_at(element), out);
      print_tokens(element + step.separator_offset, step.count, out);
    }
  }
}

// Prints the node's fields, as its print steps describe them.
void print_steps(const Node& node, TokenStream& out) {
  const unsigned char* bytes = bytes_of(node);
  for (const PrintStep* step = node_info(node.kind).print_steps;; ++step) {
    const unsigned char* at = bytes + step->offset;
    switch (step->op) {
      case PrintOp::Tokens:
        print_tokens(at, step->count, out);
        break;
      case PrintOp::TokenList:
        print_field(*reinterpret_cast<const TokenList*>(at), out);
        break;
      case PrintOp::Node:
        print_field(node_at(at), out);
        break;
      case PrintOp::Nodes:
      case PrintOp::TokenRuns: {
        ListElements list = list_elements(step->data_offset, at);
        if (list.size != 0) print_list(*step, list, out);
        break;
      }
      case PrintOp::End:
        return;
    }
  }
}

// The fields of a chain link before or after its chain field, generated:
// the few chain kinds are among the expressions printed most.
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

// A chain prints link by link, with no recursion along it.
void print_chain(const Node& top, TokenStream& out) {
  unroll_chain(
      static_cast<const Expr&>(top),
      [&](const Expr& link, ChainPart part) {
        print_chain_part(link, part, out);
      },
      [&](const Expr& end) { print_node(end, out); });
}

void print_with_colon(const Token& colon, bool has_bounds, TokenStream& out) {
  if (colon.present()) {
    print_token(colon, out);
  } else if (has_bounds) {
    out.push(Token::punct(':', Spacing::Alone, Span::call_site()));
  }
}

// Lifetime parameters first, then type and const parameters, each group in
// list order. When the list is already in that order every separator is
// printed as parsed; otherwise each printed parameter but the last is
// followed by its own separator or a new `,`, and the last by the list's
// trailing separator, if any.
void print_by_hand(const Generics& node, TokenStream& out) {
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
      print_node(*pairs[i].value, out);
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

void print_by_hand(const LifetimeParam& node, TokenStream& out) {
  print_field(node.attrs, out);
  print_field(node.lifetime, out);
  print_with_colon(node.colon, !node.bounds.empty(), out);
  print_field(node.bounds, out);
}

void print_by_hand(const TypeParam& node, TokenStream& out) {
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
void print_by_hand(const WhereClause& node, TokenStream& out) {
  if (!node.where_kw.present()) {
    if (node.predicates.empty()) return;
    // Made at compile time: a keyword's classification is not worth
    // compiling here for one token.
    static constexpr Token kWhere = Token::ident("where", Span::call_site());
    out.push(kWhere);
  }
  print_steps(node, out);
}

// Defined for every kind; only those of kGeneratedPrinter are compiled.
#define NODE(Name, snake, Category)                                \
  template <>                                                      \
  [[maybe_unused]] void print_generated<Name>(const Node& of_kind, \
                                              TokenStream& out) {  \
    const auto& node = static_cast<const Name&>(of_kind);
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) print_field(node.name, out);
#define END }
#include "syntax/nodes.def"

// The printer of each kind, indexed by kind: one indirect call, where a
// switch over every kind would hold the printers it inlines.
using Printer = void (*)(const Node&, TokenStream&);
template <class T>
void print_kind_by_hand(const Node& node, TokenStream& out) {
  print_by_hand(static_cast<const T&>(node), out);
}
template <class T>
constexpr Printer kPrinter = kIsChainLink<T>        ? &print_chain
                             : kGeneratedPrinter<T> ? &print_generated<T>
                                                    : &print_steps;
constexpr Printer kPrinters[] = {
#define NODE(Name, snake, Category) kPrinter<Name>,
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define NODE_PRINTED_BY_HAND(Name, snake, Category) &print_kind_by_hand<Name>,
#define STRUCT_PRINTED_BY_HAND(Name, snake) NODE_PRINTED_BY_HAND(Name, snake, _)
#include "syntax/nodes.def"
};

void print_node(const Node& node, TokenStream& out) {
  kPrinters[static_cast<size_t>(node.kind)](node, out);
}

}  // namespace

void print(const Node& node, TokenStream& out) { print_node(node, out); }

}  // namespace syntax
