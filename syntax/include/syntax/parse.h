// The Rust parser: step parsers over a ParseStream, one per grammar
// production that other code needs to start at, and whole-stream parses.
//
// Conventions. A step parser advances the stream past what it reads and
// returns the node, or nullptr after recording an error in the stream's
// ParseState. Parsers of optional syntax take an out-parameter, leave it
// null when the syntax is absent, and return false only on an error.
// Keywords follow the ParseState's edition.
#pragma once

#include "syntax/parse_stream.h"
#include "syntax/tree.h"

namespace syntax {

// ------------------------------------------------------------------ paths

enum class PathStyle : uint8_t {
  Expr,  // generic arguments only after `::` (turbofish): `Vec::<u8>::new`
  Type,  // generic arguments with or without `::`, and `Fn(A) -> B` sugar
  Mod,   // no generic arguments: `use` paths, visibility, attributes
};

auto parse_path(ParseStream& in, PathStyle style) -> Path*;
// A path that may start with a qualified self, `<T as Trait>::name`;
// `qself` is left null when there is none.
auto parse_qualified_path(ParseStream& in, PathStyle style, QSelf*& qself)
    -> Path*;
// `<...>` generic arguments, after an optional `::` already taken.
auto parse_angle_bracketed_args(ParseStream& in, const Op2& colon2)
    -> AngleBracketedArgs*;

// ------------------------------------------------------------------ types

// A type, bounds lists of `dyn`/`impl` types included: `dyn A + Send`.
auto parse_type(ParseStream& in) -> Type*;
// A type where a `+` would be ambiguous (behind `&`, `*`, in `as` casts):
// `dyn A` and `impl A` take a single bound.
auto parse_type_no_bounds(ParseStream& in) -> Type*;
// `Bound + Bound + ...`, as after `T:` or `dyn`; at least one bound unless
// `allow_empty`. Stops before a token that cannot continue the list.
auto parse_bounds(ParseStream& in, BoundList& out, bool allow_empty) -> bool;
auto parse_type_param_bound(ParseStream& in) -> TypeParamBound*;
// `-> Type`, or nothing.
auto parse_return_type(ParseStream& in, ReturnType*& out) -> bool;

// --------------------------------------------------------------- generics

// `<...>` parameters of an item, or nothing.
auto parse_generics(ParseStream& in, Generics*& out) -> bool;
auto parse_generic_param(ParseStream& in) -> GenericParam*;
// `where ...`, or nothing.
auto parse_where_clause(ParseStream& in, WhereClause*& out) -> bool;
auto parse_where_predicate(ParseStream& in) -> WherePredicate*;
// `for<...>`, or nothing.
auto parse_bound_lifetimes(ParseStream& in, BoundLifetimes*& out) -> bool;

// ---------------------------------------------------- attributes, macros

auto parse_outer_attrs(ParseStream& in, Attrs& out) -> bool;
auto parse_inner_attrs(ParseStream& in, Attrs& out) -> bool;
auto parse_outer_attr(ParseStream& in) -> Attribute*;
// A visibility; an empty one (all fields absent) when none is written.
auto parse_visibility(ParseStream& in) -> Visibility*;
// `! name? (tokens)` after the path of a macro invocation.
auto parse_macro_rest(ParseStream& in, Path* path) -> Macro*;

// ------------------------------------------------------------ expressions

auto parse_expr(ParseStream& in) -> Expr*;
// An expression where a struct literal cannot start (`if`, `while`,
// `match` and `for` heads): `if x == S {}` reads `S` as a path.
auto parse_expr_no_struct(ParseStream& in) -> Expr*;
// The argument of a const generic: a literal, `-literal`, a block, or a
// path/identifier.
auto parse_const_arg(ParseStream& in) -> Expr*;
auto parse_block(ParseStream& in) -> Block*;
// The statements of a block's inner stream, until the stream ends.
auto parse_stmts(ParseStream& in, StmtList& out) -> bool;

// --------------------------------------------------------------- patterns

// A pattern, alternatives (`A | B`) and a leading `|` included.
auto parse_pat(ParseStream& in) -> Pat*;
// A pattern without top-level alternatives: function and closure
// parameters.
auto parse_pat_no_top_alt(ParseStream& in) -> Pat*;

// ------------------------------------------------------------------ items

enum class ItemContext : uint8_t {
  Module,   // a file, a `mod` body, or a block
  Trait,    // inside `trait { ... }`
  Impl,     // inside `impl { ... }`
  Foreign,  // inside `extern { ... }`
};

// Whether an item (rather than an expression or a statement macro) starts
// here, in a block.
[[nodiscard]] auto peek_item(const ParseStream& in) -> bool;
// An item whose outer attributes were already parsed into `attrs`.
auto parse_item(ParseStream& in, Attrs attrs, ItemContext context) -> Item*;
auto parse_file(ParseStream& in) -> File*;
// `const async unsafe extern "C" fn name<..>(..) -> R where ..`
auto parse_signature(ParseStream& in) -> Signature*;
// The trait definition or impl block, after the outer attributes.
auto parse_item_trait(ParseStream& in, Attrs attrs) -> ItemTrait*;
auto parse_item_impl(ParseStream& in, Attrs attrs) -> ItemImpl*;

// ----------------------------------------------------- whole-stream parses

// Runs `step` over all of `tokens` and requires that nothing is left: the
// first leftover token is reported as "unexpected token". Errors at the end
// of the input stand at the call site. `step` keeps the step parsers'
// convention: null only after recording an error.
template <class Step>
auto parse_whole(TokenSlice tokens, ParseState& state, Step step)
    -> decltype(step(syntax::declval<ParseStream&>())) {
  ParseStream in(tokens, state, Span::call_site());
  auto node = step(in);
  if (!node) {
    check(state.failed(), "a parse step returned nothing and no error");
    return nullptr;
  }
  if (!in.expect_end()) return nullptr;
  return node;
}

}  // namespace syntax
