// The signature of a rewritten method: no `async`, named lifetimes,
// `'velkan`, where-clause predicates, positional argument names and the
// boxed-future return type.
#include "bound.h"
#include "expand.h"
#include "expand/fragments.h"
#include "lifetime.h"
#include "receiver.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/vector.h"

namespace velkan {

using syntax::Spacing;
using syntax::Span;
using syntax::Token;
using syntax::TokenStream;
using namespace fragments;

namespace {

// `lifetime: 'velkan` at `span`, followed by `+` and the bounds of `rest`
// when there is one (which is left empty).
auto lifetime_predicate(syntax::Arena& arena, const syntax::Lifetime& lifetime,
                        Span span, syntax::LifetimeList* rest = nullptr)
    -> syntax::PredicateLifetime* {
  auto* predicate = arena.make<syntax::PredicateLifetime>();
  predicate->lifetime = lifetime;
  predicate->colon = Token::punct(':', Spacing::Alone, span);
  predicate->bounds.pairs.push_back(
      arena,
      {velkan_lifetime(span),
       rest != nullptr ? Token::punct('+', Spacing::Alone, span) : Token()});
  if (rest != nullptr) {
    predicate->bounds.pairs.append(arena, rest->pairs);
    *rest = {};
  }
  return predicate;
}

// Adds `lifetime: 'velkan` to the where clause.
void add_outlives_velkan(syntax::Arena& arena, syntax::WhereClause& where,
                         const syntax::Lifetime& lifetime) {
  where.predicates.push(
      arena, lifetime_predicate(arena, lifetime, lifetime.span()), comma());
}

// Declares `lifetime` among the generic parameters.
void declare_lifetime(syntax::Arena& arena, syntax::Generics& generics,
                      const syntax::Lifetime& lifetime) {
  auto* param = arena.make<syntax::LifetimeParam>();
  param->lifetime = lifetime;
  generics.params.push(arena, param, comma());
}

// The predicate `name:` at `span`, for bounds to follow.
auto type_predicate(syntax::Arena& arena, const syntax::Ident& name, Span span)
    -> syntax::PredicateType* {
  auto* predicate = arena.make<syntax::PredicateType>();
  predicate->bounded_ty = make_type_path(arena, name);
  predicate->colon = Token::punct(':', Spacing::Alone, span);
  return predicate;
}

// A parameter's `:` leaves it (its bounds move to the where clause); its
// span, or the parameter's own without one, is where they go.
auto take_colon(Token& colon, Span otherwise) -> Span {
  Span span = colon.present() ? colon.span() : otherwise;
  colon = Token();
  return span;
}

// ------------------------------------------------------------ signature

// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = output> +
// ::core::marker::Send + 'velkan>>` (without `::core::marker::Send +` under
// `?Send`), every token but those of `output` at the call site. Built as the
// parser would read it, with `output` itself the node it is given.
auto boxed_future(syntax::Arena& arena, syntax::Type* output, bool not_send)
    -> syntax::TypePath* {
  Span span = Span::call_site();
  Token plus = Token::punct('+', Spacing::Alone, span);

  auto* binding = arena.make<syntax::GenericArgAssocType>();
  binding->ident.token = Token::ident("Output", span);
  binding->eq = Token::punct('=', Spacing::Alone, span);
  binding->ty = output;
  syntax::Path* future =
      make_path(arena, true, {"core", "future", "Future"}, span);
  future->segments.pairs.back().value->arguments =
      make_angle_bracketed(arena, binding, Spacing::Alone);

  auto* object = arena.make<syntax::TypeTraitObject>();
  object->dyn_kw = Token::ident("dyn", span);
  object->bounds.push(arena, make_trait_bound(arena, future), plus);
  if (!not_send) {
    object->bounds.push(
        arena,
        make_trait_bound(
            arena, make_path(arena, true, {"core", "marker", "Send"}, span)),
        plus);
  }
  object->bounds.push(arena, make_lifetime_bound(arena, velkan_lifetime(span)),
                      plus);

  syntax::Path* box = make_path(arena, false, {"Box"}, span);
  box->segments.pairs.back().value->arguments =
      make_angle_bracketed(arena, make_type_arg(arena, object), Spacing::Joint);
  auto* boxed = arena.make<syntax::TypePath>();
  boxed->path = box;

  syntax::Path* pin = make_path(arena, true, {"core", "pin", "Pin"}, span);
  pin->segments.pairs.back().value->arguments =
      make_angle_bracketed(arena, make_type_arg(arena, boxed), Spacing::Alone);
  auto* pinned = arena.make<syntax::TypePath>();
  pinned->path = pin;
  return pinned;
}

// The bounds of the method's own parameters move into the where clause,
// behind `'velkan`.
void bound_own_params(syntax::Arena& arena, syntax::Generics* generics,
                      syntax::WhereClause& where) {
  if (generics == nullptr) return;
  for (auto& pair : generics->params.pairs) {
    if (auto* param = syntax::dyn_cast<syntax::TypeParam>(pair.value)) {
      Span span = take_colon(param->colon, param->ident.span());
      if (!param->attrs.empty()) {
        param->bounds.push(
            arena,
            make_lifetime_bound(arena, velkan_lifetime(Span::call_site())),
            Token::punct('+', Spacing::Alone, Span::call_site()));
        continue;
      }
      auto* predicate = type_predicate(arena, param->ident, span);
      predicate->bounds.pairs.push_back(
          arena, {make_lifetime_bound(arena, velkan_lifetime(span)),
                  Token::punct('+', Spacing::Alone, span)});
      predicate->bounds.pairs.append(arena, param->bounds.pairs);
      param->bounds = {};
      where.predicates.push(arena, predicate, comma());
    } else if (auto* param =
                   syntax::dyn_cast<syntax::LifetimeParam>(pair.value)) {
      Span span = take_colon(param->colon, param->lifetime.span());
      if (!param->attrs.empty()) {
        param->bounds.push(
            arena, velkan_lifetime(Span::call_site()),
            Token::punct('+', Spacing::Alone, Span::call_site()));
        continue;
      }
      where.predicates.push(
          arena,
          lifetime_predicate(arena, param->lifetime, span, &param->bounds),
          comma());
    }
  }
}

// The predicate `Self: [bounds +] 'velkan`, all at the call site.
auto self_predicate(syntax::Arena& arena, const InferredBounds& bounds)
    -> syntax::PredicateType* {
  Span span = Span::call_site();
  auto* predicate =
      type_predicate(arena, syntax::Ident{Token::ident("Self", span)}, span);
  Token plus = Token::punct('+', Spacing::Alone, span);
  for (InferredBound bound : bounds) {
    predicate->bounds.push(
        arena,
        make_trait_bound(
            arena,
            make_path(arena, true, {"core", "marker", bound.as_str()}, span)),
        plus);
  }
  predicate->bounds.push(
      arena, make_lifetime_bound(arena, velkan_lifetime(span)), plus);
  return predicate;
}

// Receivers lose `mut`; identifier patterns lose `ref` and `mut`;
// other patterns of non-reference arguments become `__argN`; `impl Trait`
// types gain `'velkan`.
void normalise_args(syntax::Arena& arena, syntax::Signature& sig) {
  for (size_t index = 0; index < sig.inputs.size(); ++index) {
    syntax::FnArg* arg = sig.inputs[index];
    if (auto* receiver = syntax::dyn_cast<syntax::Receiver>(arg)) {
      if (!receiver->and_token.present()) receiver->mut_kw = Token();
      continue;
    }
    auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(arg);
    if (typed == nullptr) continue;
    if (syntax::isa<syntax::TypeReference>(typed->ty)) {
      // The pattern stays as written.
    } else if (auto* ident = syntax::dyn_cast<syntax::PatIdent>(typed->pat)) {
      ident->ref_kw = Token();
      ident->mut_kw = Token();
    } else {
      auto* named = arena.make<syntax::PatIdent>();
      named->mut_kw = mut_pat(*typed->pat);
      named->ident = positional_arg(index, *typed->pat, arena);
      typed->pat = named;
    }
    AddLifetimeToImplTrait(arena).visit_type(typed->ty);
  }
}

}  // namespace

auto where_clause_or_default(syntax::WhereClause*& clause, syntax::Arena& arena)
    -> syntax::WhereClause& {
  // Without a `where` token: the printer writes one at the call site once
  // a predicate is there, and nothing while there is none.
  if (clause == nullptr) clause = arena.make<syntax::WhereClause>();
  return *clause;
}

auto positional_arg(size_t index, const syntax::Pat& pattern,
                    syntax::Arena& arena) -> syntax::Ident {
  // The token model cannot join spans: the pattern's first token stands for
  // the whole pattern.
  TokenStream tokens;
  syntax::print(pattern, tokens);
  Span span = tokens.empty() ? Span::call_site() : tokens.entries()[0].span();
  return syntax::Ident{
      Token::ident(syntax::numbered_name(arena, "__arg", index),
                   span.with_mixed_site_hygiene())};
}

void transform_sig(Context context, syntax::Signature& sig, bool has_self,
                   bool has_default, bool not_send) {
  syntax::Arena& arena = context.arena();

  // `fn` takes the place, and the span, of `async`.
  sig.fn_kw.set_span(sig.async_kw.span());
  sig.async_kw = Token();

  // Name the elided lifetimes of the arguments.
  CollectLifetimes lifetimes(arena);
  for (auto& pair : sig.inputs.pairs) {
    if (auto* receiver = syntax::dyn_cast<syntax::Receiver>(pair.value)) {
      lifetimes.visit_receiver(*receiver);
    } else if (auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(pair.value)) {
      lifetimes.visit_type(typed->ty);
    }
  }

  // Bound the method's own parameters and the enclosing item's lifetimes
  // that the arguments name.
  syntax::WhereClause& where = where_clause_or_default(sig.where_clause, arena);
  bound_own_params(arena, sig.generics, where);
  for (syntax::LifetimeParam* param :
       context.lifetimes(lifetimes.explicit_lifetimes)) {
    add_outlives_velkan(arena, where, param->lifetime);
  }

  // Angle brackets: `<` at the name, `>` at the argument list.
  if (sig.generics == nullptr) sig.generics = arena.make<syntax::Generics>();
  syntax::Generics& generics = *sig.generics;
  if (!generics.lt.present()) {
    generics.lt = Token::punct('<', Spacing::Alone, sig.ident.span());
  }
  if (!generics.gt.present()) {
    generics.gt = Token::punct('>', Spacing::Alone, sig.paren_open.span());
  }

  // Declare the named lifetimes, then `'velkan`.
  for (const syntax::Lifetime& lifetime : lifetimes.elided) {
    declare_lifetime(arena, generics, lifetime);
    add_outlives_velkan(arena, where, lifetime);
  }
  declare_lifetime(arena, generics, velkan_lifetime(Span::call_site()));

  // `Self` outlives the future too, with the bounds it needs.
  if (has_self) {
    where.predicates.push(
        arena,
        self_predicate(arena, inferred_bounds(sig, context.supertraits(),
                                              has_default, not_send)),
        comma());
  }

  // The arguments lose `mut` and `ref` and get plain names; then the return
  // type becomes the pinned, boxed future of the declared one, or of `()` at
  // the call site, behind the declared arrow or `->` at the call site.
  normalise_args(arena, sig);
  auto* ret = arena.make<syntax::ReturnType>();
  syntax::Type* output = nullptr;
  if (sig.output != nullptr) {
    ret->arrow = sig.output->arrow;
    output = sig.output->ty;
  } else {
    Span span = Span::call_site();
    ret->arrow = {Token::punct('-', Spacing::Joint, span),
                  Token::punct('>', Spacing::Alone, span)};
    output = make_unit_type(arena);
  }
  ret->ty = boxed_future(arena, output, not_send);
  sig.output = ret;
}

}  // namespace velkan
