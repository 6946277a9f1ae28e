// Helpers shared by the parsers of paths, types, bounds, generics,
// patterns, attributes and items (path.cpp, path_rare.cpp, ty.cpp,
// generics.cpp, pat.cpp, attr.cpp, item.cpp, item_fn.cpp).
#pragma once

#include "syntax/parse.h"

namespace syntax::detail {

// A path segment name n trees ahead: an identifier (`$crate` included), or
// one of the keywords `self`, `super`, `crate`, `Self`.
[[nodiscard]] auto peek_segment_ident(const ParseStream& in, size_t n = 0)
    -> bool;
// The same test of the token `t` of `in`.
[[nodiscard]] auto is_segment_ident(const ParseStream& in, const Token& t)
    -> bool;

// Whether a type can start at the next token (used where a list of types or
// predicates may end without a separator: where clauses, bounds).
[[nodiscard]] auto can_begin_type(const ParseStream& in) -> bool;

// Whether a bound (`Trait`, `'a`, `?Sized`, `use<..>`, ...) can start at the
// next token: decides whether a `+` ends a bounds list.
[[nodiscard]] auto can_begin_bound(const ParseStream& in) -> bool;

// Whether the next tokens start a const generic argument that is not a type:
// a literal, `-literal`, a block, `true` or `false`.
[[nodiscard]] auto peek_const_arg(const ParseStream& in) -> bool;

// `-> Type` where the type takes no `+` bounds: the output of a fn pointer
// type and of `Fn(A) -> B` sugar.
auto parse_return_type_no_bounds(ParseStream& in, ReturnType*& out) -> bool;

// `'a + 'b + ...`, possibly empty, trailing `+` allowed.
void parse_lifetime_bounds(ParseStream& in, LifetimeList& out);

// ---------------------------------------------------- paths (path.cpp)

// A path without a qualified self or fragment group around it.
auto parse_plain_path(ParseStream& in, PathStyle style) -> Path*;
// A const generic argument (GenericArgConst).
auto make_const_arg(ParseStream& in) -> GenericArgument*;
// `extern` and an optional ABI string, at `extern`: fn pointer types and
// items.
auto parse_abi(ParseStream& in) -> Abi*;

// ----------------------------------- rarer forms of paths (path_rare.cpp)

// `<T as Trait>` or `<T>` of a qualified path, requiring the `::` after it
// (left in the stream).
auto parse_qself(ParseStream& in) -> QSelf*;
// `(A, B) -> C` or `(..)`, after an optional `::` already taken.
auto parse_parenthesized_args(ParseStream& in, const Op2& colon2)
    -> ParenthesizedArgs*;
// A path inside the invisible group of a `$path` fragment: the group must
// hold exactly the path.
auto parse_grouped_path(ParseStream& in, PathStyle style) -> Path*;
// `Item = T`, `N = 3`, `Item: Bound` once `ty` turned out to be the name of
// an associated item: a single plain segment.
auto parse_assoc_item_arg(ParseStream& in, Type* ty) -> GenericArgument*;
// A `$x` fragment as a generic argument: its type, or else null with
// `const_arg` the expression (`$e:expr`, `$l:literal`) standing as a const
// argument (null after an error).
auto parse_fragment_arg_type(ParseStream& in, GenericArgument*& const_arg)
    -> Type*;

}  // namespace syntax::detail
