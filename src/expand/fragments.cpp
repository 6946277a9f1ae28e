// Generated fragments: paths, lifetimes, attributes, and the lint lists.
#include "expand/fragments.h"

#include "expand.h"
#include "lifetime.h"
#include "syntax/quote.h"

namespace velkan {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Span;
using syntax::Token;
using syntax::TokenBuilder;
using syntax::TokenStream;

namespace {

// `#[name input]` at the call site.
auto make_attribute(syntax::Arena& arena, syntax::StringView name,
                    syntax::TokenSlice input) -> syntax::Attribute* {
  auto* attr = arena.make<syntax::Attribute>();
  Span span = Span::call_site();
  attr->pound = Token::punct('#', Spacing::Alone, span);
  attr->bracket_open = Token::open(Delimiter::Bracket, span, span);
  attr->path = fragments::make_path(arena, false, {name}, span);
  // The input follows the name as given, so any parentheses must already be in it: an empty input
  // gives `#[must_use]`, a parenthesised group gives `#[allow(...)]`.
  attr->input.assign(arena, input);
  attr->bracket_close = Token::close(Delimiter::Bracket, span);
  return attr;
}

}  // namespace

namespace fragments {

auto comma() -> Token {
  return Token::punct(',', Spacing::Alone, Span::call_site());
}

// A path of plain segments, each `::` and identifier at `span`.
auto make_path(syntax::Arena& arena, bool leading_colon,
               std::initializer_list<syntax::StringView> segments, Span span)
    -> syntax::Path* {
  auto* path = arena.make<syntax::Path>();
  // The first `:` is Joint so that the two read as one `::`; the second is Alone so that it does
  // not join what follows. The same pair serves as leading colon and as separator: `core`,
  // `option`, `Option`, `None` with a leading colon become `::core::option::Option::None`.
  syntax::Op2 colon2 = {Token::punct(':', Spacing::Joint, span),
                        Token::punct(':', Spacing::Alone, span)};
  if (leading_colon) path->leading_colon = colon2;
  for (syntax::StringView name : segments) {
    auto* segment = arena.make<syntax::PathSegment>();
    segment->ident.token = Token::ident(name, span);
    path->segments.push(arena, segment, colon2);
  }
  return path;
}

auto make_ident_path(syntax::Arena& arena, const syntax::Ident& ident)
    -> syntax::Path* {
  auto* path = arena.make<syntax::Path>();
  auto* segment = arena.make<syntax::PathSegment>();
  // The identifier is taken over with its own token, so its span and hygiene survive. A use of
  // `__argN` has to carry the same hygiene as its binding to resolve to it.
  segment->ident = ident;
  path->segments.pairs.push_back(arena, {segment, {}});
  return path;
}

auto make_type_path(syntax::Arena& arena, const syntax::Ident& ident)
    -> syntax::TypePath* {
  auto* type = arena.make<syntax::TypePath>();
  type->path = make_ident_path(arena, ident);
  return type;
}

auto make_unit_type(syntax::Arena& arena) -> syntax::TypeTuple* {
  Span span = Span::call_site();
  auto* unit = arena.make<syntax::TypeTuple>();
  unit->paren_open = Token::open(Delimiter::Parenthesis, span, span);
  unit->paren_close = Token::close(Delimiter::Parenthesis, span);
  return unit;
}

// Holds exactly one argument and no `::` before the `<`, as a type position needs. For an
// expression the caller adds `colon2` itself, as declare_output does for `None::<ret>`. The caller
// also picks the spacing of `>`, since only it knows which token comes next.
auto make_angle_bracketed(syntax::Arena& arena, syntax::GenericArgument* arg,
                          Spacing gt_spacing) -> syntax::AngleBracketedArgs* {
  Span span = Span::call_site();
  auto* args = arena.make<syntax::AngleBracketedArgs>();
  args->lt = Token::punct('<', Spacing::Alone, span);
  args->args.pairs.push_back(arena, {arg, Token()});
  args->gt = Token::punct('>', gt_spacing, span);
  return args;
}

auto make_type_arg(syntax::Arena& arena, syntax::Type* type)
    -> syntax::GenericArgType* {
  auto* arg = arena.make<syntax::GenericArgType>();
  arg->ty = type;
  return arg;
}

auto make_trait_bound(syntax::Arena& arena, syntax::Path* path)
    -> syntax::TraitBound* {
  auto* bound = arena.make<syntax::TraitBound>();
  bound->path = path;
  return bound;
}

auto make_lifetime_bound(syntax::Arena& arena, syntax::Lifetime lifetime)
    -> syntax::LifetimeBound* {
  auto* bound = arena.make<syntax::LifetimeBound>();
  bound->lifetime = lifetime;
  return bound;
}

auto velkan_lifetime(Span span) -> syntax::Lifetime {
  return make_lifetime("velkan", span);
}

auto read_back_node(const TokenStream& tokens, syntax::ParseState& state,
                    syntax::StringView what, ReadBackStep step)
    -> syntax::Node* {
  // Parsing into a separate state keeps the raw parse error out of `state`, where it is recorded
  // once, wrapped in the message below. The shared arena lets the returned node outlive `scratch`.
  syntax::ParseState scratch(state.arena(), state.options());
  syntax::Node* node = syntax::parse_whole(tokens.entries(), scratch, step);
  if (node == nullptr) {
    // With `what` as "return type" the message starts "velkan: internal error: the generated
    // return type does not parse: ", followed by the parser's own error. The caller still gets
    // null and has to stop using the fragment; transform_block returns early on it.
    syntax::String message("velkan: internal error: the generated ");
    message += what;
    message += " does not parse: ";
    message += scratch.error().message();
    state.fail(syntax::Error::at(Span::call_site(), syntax::move(message)));
  }
  return node;
}

auto is_cfg(const syntax::Attribute& attr) -> bool {
  const syntax::Path* path = attr.path;
  // Matches the bare name alone: `cfg_attr`, `::cfg` and `a::cfg` are all refused. The size is
  // tested before the first segment is read.
  return path != nullptr && !present(path->leading_colon) &&
         path->segments.size() == 1 && path->segments[0]->ident.is("cfg");
}

auto must_use(syntax::Arena& arena) -> syntax::Attribute* {
  return make_attribute(arena, "must_use", {});
}

}  // namespace fragments

namespace {

// Builds `#[allow(...)]` from lint names in the given order, each either a plain name or one
// prefixed with `clippy::`.
auto lint_list(syntax::Arena& arena,
               std::initializer_list<syntax::StringView> lints)
    -> syntax::Attribute* {
  // `(lint, clippy::lint, ...)`
  Span span = Span::call_site();
  TokenStream input;
  input.open_group(Delimiter::Parenthesis, span, span);
  TokenBuilder b(input, span);
  bool first = true;
  for (syntax::StringView lint : lints) {
    // The comma goes before every lint except the first, so the list has no trailing comma.
    if (!first) b.push_punct(",");
    first = false;
    if (lint.starts_with("clippy::")) {
      // An identifier token cannot hold `::`, so the path is pushed in pieces. The prefix
      // `clippy::` is 8 characters long, so `clippy::shadow_same` leaves `shadow_same`.
      b.push_ident("clippy").push_punct("::").push_ident(lint.substr(8));
    } else {
      b.push_ident(lint);
    }
  }
  // The group has to be closed before its entries are handed on as the attribute's input.
  input.close_group(span);
  return make_attribute(arena, "allow", input.entries());
}

}  // namespace

// Each call builds a new node. transform_block calls it once per method and attaches that node
// both to the early `return __ret` and to the final `__ret`.
auto fragments::allow_unreachable_code(syntax::Arena& arena)
    -> syntax::Attribute* {
  return lint_list(arena, {"unreachable_code"});
}

// Several entries answer to statements that transform_block generates: `let x = x;` is what
// `shadow_same` reports, `let _: () = { ... };` concerns `let_unit_value`, and reading `__self`,
// `__argN` or `__ret` concerns `used_underscore_binding`. A change to the generated statements may
// need a change here.
auto lint_suppress_with_body(syntax::Arena& arena) -> syntax::Attribute* {
  return lint_list(
      arena, {"elided_named_lifetimes", "clippy::async_yields_async",
              "clippy::diverging_sub_expression", "clippy::let_unit_value",
              "clippy::needless_arbitrary_self_type",
              "clippy::no_effect_underscore_binding", "clippy::shadow_same",
              "clippy::type_complexity", "clippy::type_repetition_in_bounds",
              "clippy::used_underscore_binding"});
}

// Without a body there are no generated statements, so only the lints about the signature remain;
// all three are in the long list too.
auto lint_suppress_without_body(syntax::Arena& arena) -> syntax::Attribute* {
  return lint_list(arena, {"elided_named_lifetimes", "clippy::type_complexity",
                           "clippy::type_repetition_in_bounds"});
}

}  // namespace velkan
