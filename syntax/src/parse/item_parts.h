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

#include "syntax/optional.h"
#include "syntax/parse.h"

namespace syntax::items {

// Whether a visibility was written (`pub`, `pub(crate)`, or a `$vis`
// fragment), as opposed to the empty one parse_visibility returns.
[[nodiscard]] auto has_visibility(const Visibility* vis) -> bool;

// The item's attributes printed back, followed by the tokens from `start`
// up to where `in` stands: for syntax kept as raw tokens.
auto make_verbatim(const ParseStream& in, const Attrs& attrs,
                   const Token* start) -> ItemVerbatim*;

// Function qualifiers (`const async gen unsafe|safe extern "abi"`) and then
// `fn`, starting n trees ahead.
[[nodiscard]] auto peek_fn(const ParseStream& in, size_t n) -> bool;

auto parse_fn_rest(ParseStream& in, Attrs attrs, Visibility* vis,
                   Token default_kw, ItemContext context, const Token* start)
    -> Item*;
// The signature of a function in `context`: anonymous parameters are
// accepted only in a trait of edition 2015.
auto parse_signature_in(ParseStream& in, ItemContext context) -> Signature*;

auto parse_struct_rest(ParseStream& in, Attrs attrs, Visibility* vis)
    -> ItemStruct*;
auto parse_enum_rest(ParseStream& in, Attrs attrs, Visibility* vis)
    -> ItemEnum*;
auto parse_union_rest(ParseStream& in, Attrs attrs, Visibility* vis)
    -> ItemUnion*;

// A trait definition or a trait alias, from `const`/`unsafe`/`auto`/`trait`.
auto parse_trait_rest(ParseStream& in, Attrs attrs, Visibility* vis) -> Item*;
// An impl block from `const`/`unsafe`/`impl`, after an optional `default`.
auto parse_impl_rest(ParseStream& in, Attrs attrs, Token default_kw)
    -> ItemImpl*;

// The inside of a brace group holding items: inner attributes, then items
// until the group ends.
auto parse_item_body(ParseStream& inner, Attrs& inner_attrs, ItemList& items,
                     ItemContext context) -> bool;

// `{ #![inner] items }` of a trait, impl block or extern block, into the
// node's brace, inner-attribute and item fields.
template <class Node>
auto parse_braced_items(ParseStream& in, Node& node, ItemContext context)
    -> bool {
  Optional<ParseStream> inner;
  if (!in.expect_group(Delimiter::Brace, node.brace_open, node.brace_close,
                       inner)) {
    return false;
  }
  return parse_item_body(*inner, node.inner_attrs, node.items, context);
}

}  // namespace syntax::items
