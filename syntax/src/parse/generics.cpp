// Generic parameters, where clauses and `for<..>` binders.
#include "types_internal.h"

namespace syntax {

namespace detail {

// Accepts an empty list and a trailing `+`, and has no failure result. `'a + 'b +` gives two
// pairs, each with a separator, and then stops because no lifetime follows. Whatever comes next is
// left for the caller to check.
void parse_lifetime_bounds(ParseStream& in, LifetimeList& out) {
  while (in.peek_lifetime()) {
    Lifetime lifetime;
    in.expect_lifetime(lifetime);
    out.pairs.push_back(in.arena(), {lifetime, Token{}});
    if (!in.peek().is_punct('+')) return;
    // The separator belongs to the pair pushed just before it. A last pair without `+` keeps the
    // empty Token it was made with.
    out.pairs.back().sep = in.take();
  }
}

}  // namespace detail

namespace {

auto parse_lifetime_param(ParseStream& in, Attrs& attrs) -> GenericParam* {
  auto* param = in.make<LifetimeParam>();
  param->attrs = syntax::move(attrs);
  in.expect_lifetime(param->lifetime);
  param->colon = in.eat_punct1(':');
  if (param->colon.present()) detail::parse_lifetime_bounds(in, param->bounds);
  return param;
}

// Whether a const parameter's default may stand without braces. The
// expression parser's const argument is a literal, `-literal`, a block or a
// path; of paths only a plain name may stand unbraced, not `i32::MAX`.
auto unbraced_const_default(const Expr* expr) -> bool {
  // `M` has one segment and no arguments, so it passes. `i32::MAX` fails on its two segments,
  // `A<3>` on its arguments, `::M` on the leading colon and `<T>::N` on its qself.
  if (const auto* path = dyn_cast<ExprPath>(expr)) {
    return path->qself == nullptr && !present(path->path->leading_colon) &&
           path->path->segments.size() == 1 &&
           path->path->segments[0]->arguments == nullptr;
  }
  return true;
}

// `const N: usize`, `const N: usize = 3`, `= { N + 1 }`, `= -1`, `= M`.
auto parse_const_param(ParseStream& in, Attrs& attrs) -> GenericParam* {
  auto* param = in.make<ConstParam>();
  param->attrs = syntax::move(attrs);
  param->const_kw = in.take();
  if (!in.expect_ident(param->ident)) return nullptr;
  if (!in.expect_punct1(':', param->colon)) return nullptr;
  param->ty = parse_type(in);
  if (param->ty == nullptr) return nullptr;
  param->eq = in.eat_punct1('=');
  if (param->eq.present()) {
    // Saved before the default is parsed, since parsing moves the stream past it. The error about
    // missing braces is then reported where the default begins.
    Span start = in.span_here();
    param->default_expr = parse_const_arg(in);
    if (param->default_expr == nullptr) return nullptr;
    if (!unbraced_const_default(param->default_expr)) {
      in.fail_at(start, start,
                 "expressions must be enclosed in braces to be used as const "
                 "generic arguments");
      return nullptr;
    }
  }
  return param;
}

auto parse_type_param(ParseStream& in, Attrs& attrs) -> GenericParam* {
  auto* param = in.make<TypeParam>();
  param->attrs = syntax::move(attrs);
  // Taken without a test: parse_generic_param comes here only after seeing an identifier.
  param->ident = Ident{in.take()};
  param->colon = in.eat_punct1(':');
  // The last argument permits an empty list, so `T:` with no bounds is a valid parameter.
  if (param->colon.present() && !parse_bounds(in, param->bounds, true)) {
    return nullptr;
  }
  param->eq = in.eat_punct1('=');
  if (param->eq.present()) {
    param->default_ty = parse_type(in);
    if (param->default_ty == nullptr) return nullptr;
  }
  return param;
}

// `<` params `>` into the three fields of a Generics or BoundLifetimes.
auto parse_param_list(ParseStream& in, Token& lt, GenericParamList& params,
                      Token& gt) -> bool {
  // Both callers have already seen the `<`. The list stops in front of `>` without taking it, so
  // it is taken here, and only after the list has succeeded.
  lt = in.take();
  if (!parse_comma_list<parse_generic_param>(in, params, '>')) return false;
  gt = in.take();
  return true;
}

// Decides whether a `where` clause goes on. `#` counts because a predicate may carry attributes,
// and `for` because it may open with a binder. A wrong "no" would end the clause early and leave
// its rest to the caller.
auto can_begin_predicate(const ParseStream& in) -> bool {
  return in.peek().is_punct('#') || in.peek_lifetime() ||
         in.peek_keyword("for") || detail::can_begin_type(in);
}

}  // namespace

// True with a null `out` means that no `<` was there, which is not an error. `out` is set only
// once the list is complete, so a caller never sees a half-filled node after a failure.
auto parse_generics(ParseStream& in, Generics*& out) -> bool {
  out = nullptr;
  if (!in.peek().is_punct('<')) return true;
  auto* generics = in.make<Generics>();
  if (!parse_param_list(in, generics->lt, generics->params, generics->gt)) {
    return false;
  }
  out = generics;
  return true;
}

// Attributes come first whatever the kind of parameter, so they are read here and moved into the
// node by the function that the next token selects.
auto parse_generic_param(ParseStream& in) -> GenericParam* {
  Attrs attrs;
  if (!parse_outer_attrs(in, attrs)) return nullptr;
  if (in.peek_lifetime()) return parse_lifetime_param(in, attrs);
  if (in.peek_keyword("const")) return parse_const_param(in, attrs);
  if (in.peek_ident()) return parse_type_param(in, attrs);
  in.fail_here("expected one of: lifetime, identifier, `const`");
  return nullptr;
}

// A bare `where` is accepted, as is a trailing comma: in `where T: A, {` the separator is stored
// with the first predicate, then `{` cannot begin another and the loop ends. As in parse_generics,
// true with a null `out` means there is no clause.
auto parse_where_clause(ParseStream& in, WhereClause*& out) -> bool {
  out = nullptr;
  if (!in.peek_keyword("where")) return true;
  auto* clause = in.make<WhereClause>();
  clause->where_kw = in.take();
  while (can_begin_predicate(in)) {
    WherePredicate* predicate = parse_where_predicate(in);
    if (predicate == nullptr) return false;
    clause->predicates.pairs.push_back(in.arena(), {predicate, Token{}});
    if (!in.peek().is_punct(',')) break;
    clause->predicates.pairs.back().sep = in.take();
  }
  out = clause;
  return true;
}

auto parse_where_predicate(ParseStream& in) -> WherePredicate* {
  Attrs attrs;
  if (!parse_outer_attrs(in, attrs)) return nullptr;
  // `'a: 'b`, unless the lifetime starts a bare trait object (`'a + Tr: X`).
  if (size_t trees = in.lifetime_trees();
      trees != 0 && !detail::token_at(in, trees).is_punct('+')) {
    // The lookahead used the number of trees the lifetime takes up, zero for none, to inspect the
    // token after it. For `'a: 'b` that token is `:`, which leads here; for `'a + Tr: X` it is
    // `+`, and the whole is read as a type below.
    auto* predicate = in.make<PredicateLifetime>();
    predicate->attrs = syntax::move(attrs);
    in.expect_lifetime(predicate->lifetime);
    if (!in.expect_punct1(':', predicate->colon)) return nullptr;
    detail::parse_lifetime_bounds(in, predicate->bounds);
    return predicate;
  }
  auto* predicate = in.make<PredicateType>();
  predicate->attrs = syntax::move(attrs);
  // The binder comes before the bounded type, as in `for<'a> &'a T: Tr`; without one, `lifetimes`
  // stays null.
  if (!parse_bound_lifetimes(in, predicate->lifetimes)) return nullptr;
  predicate->bounded_ty = parse_type(in);
  if (predicate->bounded_ty == nullptr) return nullptr;
  if (!in.expect_punct1(':', predicate->colon)) return nullptr;
  if (!parse_bounds(in, predicate->bounds, true)) return nullptr;
  return predicate;
}

auto parse_bound_lifetimes(ParseStream& in, BoundLifetimes*& out) -> bool {
  out = nullptr;
  if (!in.peek_keyword("for") || !detail::token_at(in, 1).is_punct('<'))
    return true;
  // `for<T: for<U: ..> X> X` nests without passing parse_type.
  DepthGuard guard(in);
  if (!guard) return false;
  auto* lifetimes = in.make<BoundLifetimes>();
  lifetimes->for_kw = in.take();
  if (!parse_param_list(in, lifetimes->lt, lifetimes->params, lifetimes->gt)) {
    return false;
  }
  out = lifetimes;
  return true;
}

}  // namespace syntax
