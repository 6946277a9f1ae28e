// The syntax tree of Rust source.
//
// Node kinds and their fields are declared once, in nodes.def; this header
// turns that list into the NodeKind enumeration and one struct per node.
// Nodes live in an Arena and link to their children with plain pointers:
// a rewrite rebinds a slot, nothing is freed one by one.
//
// Every token of the source is a field of some node, with its span, so that
// printing a parsed tree gives back the very tokens it was parsed from.
#pragma once

#include "syntax/array.h"
#include "syntax/integers.h"
#include "syntax/move.h"
#include "syntax/small_vector.h"
#include "syntax/string_view.h"
#include "syntax/token.h"

namespace syntax {

// An identifier field: a name written by the user, as opposed to a keyword
// or punctuation token. Walkers visit identifiers; they never visit keywords.
struct Ident {
  Token token;

  [[nodiscard]] auto present() const -> bool { return token.present(); }
  [[nodiscard]] auto text() const -> StringView { return token.text(); }
  [[nodiscard]] auto span() const -> Span { return token.span(); }
  // Text equality for a non-raw identifier (`self`, `Self`, `Send`).
  [[nodiscard]] auto is(StringView word) const -> bool {
    return token.is_keyword(word);
  }
};

// `'name`: an apostrophe joined to an identifier.
struct Lifetime {
  Token apostrophe;
  Ident ident;

  [[nodiscard]] auto present() const -> bool { return apostrophe.present(); }
  // The name without the apostrophe.
  [[nodiscard]] auto name() const -> StringView { return ident.text(); }
  [[nodiscard]] auto span() const -> Span { return apostrophe.span(); }
};

// Multi-character punctuation, one token per character (`::`, `->`, `..=`).
// An operator shorter than the array leaves the rest Absent.
using Op2 = Array<Token, 2>;
using Op3 = Array<Token, 3>;

[[nodiscard]] inline auto present(const Op2& op) -> bool {
  return op[0].present();
}
[[nodiscard]] inline auto present(const Op3& op) -> bool {
  return op[0].present();
}

// Raw, balanced tokens: macro input, attribute input, syntax kept verbatim.
using TokenList = SmallVector<Token, 0>;

// A list whose elements are separated by punctuation, keeping every
// separator with its span; the last element may or may not have one.
template <class T, class Sep = Token>
struct Punctuated {
  struct Pair {
    T value;
    Sep sep{};
  };
  SmallVector<Pair, 1> pairs;

  [[nodiscard]] auto empty() const -> bool { return pairs.empty(); }
  [[nodiscard]] auto size() const -> size_t { return pairs.size(); }
  [[nodiscard]] auto operator[](size_t i) -> T& { return pairs[i].value; }
  [[nodiscard]] auto operator[](size_t i) const -> const T& {
    return pairs[i].value;
  }
  [[nodiscard]] auto trailing_separator() const -> bool {
    return !pairs.empty() && present_sep(pairs.back().sep);
  }
  // Appends `value`. If the element before it has no separator, it gets
  // `sep`, so the list stays well formed.
  void push(Arena& arena, T value, const Sep& sep) {
    if (!pairs.empty() && !present_sep(pairs.back().sep))
      pairs.back().sep = sep;
    pairs.push_back(arena, {value, Sep{}});
  }

 private:
  static auto present_sep(const Token& t) -> bool { return t.present(); }
  static auto present_sep(const Op2& t) -> bool { return t[0].present(); }
};

// The categories of nodes.def, as a list of their own: what the headers that
// need only the categories expand, rather than reading all of nodes.def.
#define NODE_CATEGORIES(CATEGORY)             \
  CATEGORY(Expr, expr)                        \
  CATEGORY(Type, type)                        \
  CATEGORY(Pat, pat)                          \
  CATEGORY(Stmt, stmt)                        \
  CATEGORY(Item, item)                        \
  CATEGORY(GenericParam, generic_param)       \
  CATEGORY(GenericArgument, generic_argument) \
  CATEGORY(PathArguments, path_arguments)     \
  CATEGORY(TypeParamBound, type_param_bound)  \
  CATEGORY(WherePredicate, where_predicate)   \
  CATEGORY(FnArg, fn_arg)                     \
  CATEGORY(Fields, fields)                    \
  CATEGORY(UseTree, use_tree)

enum class NodeKind : uint16_t {
#define NODE(Name, snake, Category) Name,
#define STRUCT(Name, snake) Name,
#include "syntax/nodes.def"
};

// Name of a node kind, as written in nodes.def ("ExprBinary").
[[nodiscard]] auto node_kind_name(NodeKind kind) -> StringView;

struct Node {
  explicit Node(NodeKind kind) : kind(kind) {}
  NodeKind kind;
};

// Category bases.
#define CATEGORY_BASE(Name, snake)               \
  struct Name : Node {                           \
    explicit Name(NodeKind kind) : Node(kind) {} \
  };
NODE_CATEGORIES(CATEGORY_BASE)
#undef CATEGORY_BASE

#define NODE(Name, snake, Category) struct Name;
#define STRUCT(Name, snake) struct Name;
#include "syntax/nodes.def"

using Attrs = SmallVector<Attribute*, 1>;
using PathSegments = Punctuated<PathSegment*, Op2>;
using GenericArgumentList = Punctuated<GenericArgument*>;
using GenericParamList = Punctuated<GenericParam*>;
using TypeList = Punctuated<Type*>;
using BoundList = Punctuated<TypeParamBound*>;  // separated by `+`
using LifetimeList = Punctuated<Lifetime>;      // separated by `+`
using WherePredicateList = Punctuated<WherePredicate*>;
using BareFnArgList = Punctuated<BareFnArg*>;
using PatList = Punctuated<Pat*>;  // `,`, or `|` in PatOr
using FieldPatList = Punctuated<FieldPat*>;
using ExprList = Punctuated<Expr*>;
using FieldValueList = Punctuated<FieldValue*>;
using FnArgList = Punctuated<FnArg*>;
using VariantList = Punctuated<Variant*>;
using FieldList = Punctuated<Field*>;
using UseTreeList = Punctuated<UseTree*>;
using ArmList = SmallVector<Arm*, 2>;
using StmtList = SmallVector<Stmt*, 2>;
using ItemList = SmallVector<Item*, 1>;

// Each node's constructor is a template (of a parameter it never uses): the
// body of a template, with the initialisers of every field it runs, is
// compiled only in sources that make that node, not in every source that
// includes this header, which saved an eighth of what the project's headers
// cost each unity unit. Being user-provided, it also keeps `T()` from
// zeroing the node before initialising its fields.
#define NODE(Name, snake, Category)                   \
  struct Name final : Category {                      \
    static constexpr NodeKind kKind = NodeKind::Name; \
    template <int = 0>                                \
    Name() : Category(kKind) {}
#define STRUCT(Name, snake)                           \
  struct Name final : Node {                          \
    static constexpr NodeKind kKind = NodeKind::Name; \
    template <int = 0>                                \
    Name() : Node(kKind) {}
// Tokens and pointers are value-initialised: a token of all zero bytes is
// Absent, and the node's token fields are cleared together. A list starts
// empty of itself and has no initialiser to compile.
#define FIELD(Type, name) Type name{};
// A chain link says so (chain.h).
#define CHAIN_FIELD(Type, name) \
  Type name{};                  \
  static constexpr bool kHasChainField = true;
#define LIST_FIELD(Type, name) Type name;
#define END \
  }         \
  ;
#include "syntax/nodes.def"

// Checked downcasts: `dyn_cast<ExprPath>(expr)` is null unless `expr` is an
// ExprPath.
template <class T, class Base>
[[nodiscard]] auto isa(const Base* node) -> bool {
  return node != nullptr && node->kind == T::kKind;
}
template <class T, class Base>
[[nodiscard]] auto dyn_cast(Base* node) -> T* {
  return isa<T>(node) ? static_cast<T*>(node) : nullptr;
}
template <class T, class Base>
[[nodiscard]] auto dyn_cast(const Base* node) -> const T* {
  return isa<T>(node) ? static_cast<const T*>(node) : nullptr;
}

}  // namespace syntax
