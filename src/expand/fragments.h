// Node builders and helpers shared by the parts of the rewriting.
#pragma once

#include <initializer_list>

#include "syntax/arena.h"
#include "syntax/parse.h"
#include "syntax/string.h"
#include "syntax/string_view.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"

namespace velkan::fragments {

// `,` at the call site.
[[nodiscard]] auto comma() -> syntax::Token;
// A path of plain segments, each `::` and identifier at `span`.
[[nodiscard]] auto make_path(syntax::Arena& arena, bool leading_colon,
                             std::initializer_list<syntax::StringView> segments,
                             syntax::Span span) -> syntax::Path*;
// The path of one identifier, which keeps its token.
[[nodiscard]] auto make_ident_path(syntax::Arena& arena,
                                   const syntax::Ident& ident) -> syntax::Path*;
// The type path of one identifier, the identifier keeping its span.
[[nodiscard]] auto make_type_path(syntax::Arena& arena,
                                  const syntax::Ident& ident)
    -> syntax::TypePath*;
// `()` at the call site.
[[nodiscard]] auto make_unit_type(syntax::Arena& arena) -> syntax::TypeTuple*;
// `<arg>` after a path segment, at the call site; `>` has `gt_spacing`
// (Joint where another `>` follows it, as the lexer has `>>`).
[[nodiscard]] auto make_angle_bracketed(syntax::Arena& arena,
                                        syntax::GenericArgument* arg,
                                        syntax::Spacing gt_spacing)
    -> syntax::AngleBracketedArgs*;
[[nodiscard]] auto make_type_arg(syntax::Arena& arena, syntax::Type* type)
    -> syntax::GenericArgType*;
[[nodiscard]] auto make_trait_bound(syntax::Arena& arena, syntax::Path* path)
    -> syntax::TraitBound*;
[[nodiscard]] auto make_lifetime_bound(syntax::Arena& arena,
                                       syntax::Lifetime lifetime)
    -> syntax::LifetimeBound*;
// `'velkan` with both tokens at `span`.
[[nodiscard]] auto velkan_lifetime(syntax::Span span) -> syntax::Lifetime;
// Whether the attribute is `#[cfg(...)]`: its path is exactly `cfg`.
[[nodiscard]] auto is_cfg(const syntax::Attribute& attr) -> bool;
// `#[must_use]` at the call site.
[[nodiscard]] auto must_use(syntax::Arena& arena) -> syntax::Attribute*;
// `#[allow(unreachable_code)]` at the call site.
[[nodiscard]] auto allow_unreachable_code(syntax::Arena& arena)
    -> syntax::Attribute*;

// Reads generated tokens back as a node through `step`, which must take all
// of them; records an internal error if they do not parse, which would be a
// fault of the engine. One function for every kind of node: `Step` only
// names the parser.
using ReadBackStep = auto(*)(syntax::ParseStream& in) -> syntax::Node*;
[[nodiscard]] auto read_back_node(const syntax::TokenStream& tokens,
                                  syntax::ParseState& state,
                                  syntax::StringView what, ReadBackStep step)
    -> syntax::Node*;
template <class T, T* (*Step)(syntax::ParseStream&)>
[[nodiscard]] auto read_back(const syntax::TokenStream& tokens,
                             syntax::ParseState& state, syntax::StringView what)
    -> T* {
  return static_cast<T*>(read_back_node(
      tokens, state, what,
      [](syntax::ParseStream& in) -> syntax::Node* { return Step(in); }));
}

}  // namespace velkan::fragments
