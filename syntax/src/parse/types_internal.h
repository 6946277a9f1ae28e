// Helpers shared by the parsers of paths, types, bounds, generics and
// attributes (path.cpp, ty.cpp, generics.cpp, attr.cpp).
#pragma once

#include "syntax/parse.h"

namespace syntax::detail {

// A path segment name n trees ahead: an identifier (`$crate` included), or
// one of the keywords `self`, `super`, `crate`, `Self`.
[[nodiscard]] auto peek_segment_ident(const ParseStream& in, size_t n = 0)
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

}  // namespace syntax::detail
