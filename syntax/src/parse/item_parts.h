// Pieces of the item parser shared by its translation units: item.cpp
// (dispatch, files, modules, `use`, constants, statics, aliases, macros),
// item_fn.cpp (functions and signatures), item_adt.cpp (structs, enums,
// unions and their fields) and item_trait.cpp (traits, impl blocks and item
// bodies).
//
// Each `parse_*_rest` starts after the outer attributes and the visibility
// (and, where the item allows one, the `default` keyword), which the caller
// has already taken; `start` is where the item's tokens after its attributes
// begin, for items that end up kept as raw tokens.
#pragma once

#include "syntax/parse.h"

namespace syntax::items {

// Whether a visibility was written (`pub`, `pub(crate)`, or a `$vis`
// fragment), as opposed to the empty one parse_visibility returns.
[[nodiscard]] auto has_visibility(const Visibility* vis) -> bool;

// The item's attributes printed back, followed by the tokens from `start`
// up to where `in` stands: for syntax kept as raw tokens.
auto make_verbatim(const ParseStream& in, const Attrs& attrs,
                   const Token* start) -> ItemVerbatim*;

// The keyword number (keyword.h) of the token tree n ahead, 0 for any other
// tree, through the stream's out-of-line lookup (detail::token_at): the
// item parser looks ahead in many places.
[[nodiscard]] inline auto keyword_at(const ParseStream& in, size_t n)
    -> uint8_t {
  return detail::token_at(in, n).keyword();
}
// ParseStream::take and expect_punct1, out of line for the same reason.
auto take_next(ParseStream& in) -> Token;
[[nodiscard]] auto expect_punct_char(ParseStream& in, char ch, Token& out)
    -> bool;

// An identifier that can name things (ParseStream::peek_ident) in the
// token `t` of `in`.
[[nodiscard]] inline auto is_name(const ParseStream& in, const Token& t)
    -> bool {
  return t.is_ident() && !t.is_reserved(in.state().edition());
}

// Errors, out of line: "message" at `span`, and "message`word`" at the
// word's span.
[[gnu::cold]] void fail_at_span(const ParseStream& in, Span span,
                                StringView message);
[[gnu::cold]] void fail_quoting(const ParseStream& in, const Token& word,
                                StringView message);

// `=` and an expression, or nothing: a constant's or a static's value, a
// field's default, a variant's discriminant.
[[nodiscard]] auto parse_eq_expr(ParseStream& in, Token& eq, Expr*& expr)
    -> bool;
// `: Bounds` (possibly empty), or nothing: a trait's supertraits, an
// associated type's bounds.
[[nodiscard]] auto parse_colon_bounds(ParseStream& in, Token& colon,
                                      BoundList& bounds) -> bool;

// Function qualifiers (`const async gen unsafe|safe extern "abi"`) and then
// `fn`, starting n trees ahead.
[[nodiscard]] auto peek_fn(const ParseStream& in, size_t n) -> bool;

auto parse_fn_rest(ParseStream& in, Attrs&& attrs, Visibility* vis,
                   Token default_kw, ItemContext context, const Token* start)
    -> Item*;
// The signature of a function in `context`: anonymous parameters are
// accepted only in a trait of edition 2015.
auto parse_signature_in(ParseStream& in, ItemContext context) -> Signature*;

auto parse_struct_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemStruct*;
auto parse_enum_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemEnum*;
auto parse_union_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemUnion*;

// A trait definition or a trait alias, from `const`/`unsafe`/`auto`/`trait`.
auto parse_trait_rest(ParseStream& in, Attrs&& attrs, Visibility* vis) -> Item*;
// An impl block from `const`/`unsafe`/`impl`, after an optional `default`.
auto parse_impl_rest(ParseStream& in, Attrs&& attrs, Token default_kw)
    -> ItemImpl*;

// The inside of a brace group holding items: inner attributes, then items
// until the group ends.
auto parse_item_body(ParseStream& inner, Attrs& inner_attrs, ItemList& items,
                     ItemContext context) -> bool;

// `{ #![inner] items }` of a trait, impl block or extern block, into the
// node's brace, inner-attribute and item fields.
auto parse_braced_item_body(ParseStream& in, Token& open, Token& close,
                            Attrs& inner_attrs, ItemList& items,
                            ItemContext context) -> bool;
template <class Node>
auto parse_braced_items(ParseStream& in, Node& node, ItemContext context)
    -> bool {
  return parse_braced_item_body(in, node.brace_open, node.brace_close,
                                node.inner_attrs, node.items, context);
}

}  // namespace syntax::items
