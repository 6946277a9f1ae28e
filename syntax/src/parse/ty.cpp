// Types and bounds.
//
// `+` is where types get subtle: `dyn A + B`, `impl A + B` and bare trait
// objects (`Box<Trait + Send>`, edition 2015) take a bounds list, but behind
// `&`, `*`, in `as` casts and in fn pointer outputs the type takes no `+`.
// There `dyn`/`impl` still read their bounds greedily and report "ambiguous
// `+` in a type", as the compiler does for `&dyn A + B`.

#include "syntax/string.h"
#include "types_internal.h"

namespace syntax {

namespace {

using detail::can_begin_bound;
using detail::peek_segment_ident;

auto parse_type_impl(ParseStream& in, bool allow_plus) -> Type*;

// The tokens from `start` to here, kept as written (unstable syntax).
auto make_type_verbatim(ParseStream& in, const Token* start) -> Type* {
  auto* verbatim = in.make<TypeVerbatim>();
  verbatim->tokens.assign(in.arena(), in.between(start));
  return verbatim;
}

// `[const]`: a bracket group holding only `const`, whose entries follow its
// Open entry in the flat stream.
auto peek_bracket_const(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  return t.is_open(Delimiter::Bracket) && t.inner_size() == 1 &&
         (&t)[1].keyword() == keyword_of("const");
}

auto peek_async_modifier(const ParseStream& in) -> bool {
  return in.state().edition() >= Edition::E2018 && in.peek_keyword("async");
}

// Whether the `dyn` next is the keyword. In edition 2015 it is an
// identifier, and starts a trait object only when a bound follows that a
// path could not continue with: `dyn Trait`, `dyn 'a`, `dyn ?Sized`,
// `dyn for<'a> ..`, `dyn (..)`, but `dyn::x` and `dyn<T>` are paths.
auto dyn_is_keyword(const ParseStream& in) -> bool {
  if (in.state().edition() >= Edition::E2018) return true;
  const Token& next = detail::token_at(in, 1);
  switch (next.kind()) {
    case TokenKind::Open:
      return next.delimiter() == Delimiter::Parenthesis ||
             next.delimiter() == Delimiter::None;
    case TokenKind::Punct:
      return next.is_punct('?') || in.peek_lifetime(1);
    case TokenKind::Ident:
      return next.keyword() == keyword_of("for") || peek_segment_ident(in, 1);
    default:
      return false;
  }
}

// Reports `dyn A + B` / `impl A + B` where no `+` may stand.
auto check_no_plus(ParseStream& in, const BoundList& bounds, Span start)
    -> bool {
  if (bounds.size() <= 1 && !bounds.trailing_separator()) return true;
  in.fail_at(start, start, "ambiguous `+` in a type");
  return false;
}

// After the first bound of a list: `+ Bound + ...`, a trailing `+` allowed.
auto parse_more_bounds(ParseStream& in, BoundList& out) -> bool {
  while (in.peek().is_punct('+')) {
    out.pairs.back().sep = in.take();
    if (!can_begin_bound(in)) return true;
    TypeParamBound* bound = parse_type_param_bound(in);
    if (bound == nullptr) return false;
    out.pairs.push_back(in.arena(), {bound, Token{}});
  }
  return true;
}

// Reports the binder or modifier that a `?` or `!` (next) cannot follow:
// "`const` trait not allowed with `?` trait polarity modifier".
[[gnu::cold, gnu::noinline]] void fail_polarity_clash(ParseStream& in,
                                                      const TraitBound& bound) {
  // Without a binder there is a modifier; with one there may be none.
  const Token* first = bound.modifiers.begin();
  StringView clash = bound.lifetimes != nullptr           ? "`for<...>` binder"
                     : first->is_punct('~')               ? "`~const` trait"
                     : first->is_open(Delimiter::Bracket) ? "`[const]` trait"
                     : first->keyword() == keyword_of("const")
                         ? "`const` trait"
                         : "`async` trait";
  in.fail_here(String(clash) + " not allowed with `" + in.peek().ch() +
               "` trait polarity modifier");
}

// The modifiers and path of a trait bound, after its `for<..>`:
// `~const`, `const`, `[const]`, then `async`, then `?` or `!`.
auto parse_trait_bound_rest(ParseStream& in, TraitBound* bound) -> bool {
  TokenList& modifiers = bound->modifiers;
  if (in.peek().is_punct('~') && detail::peek_keyword_at(in, "const", 1)) {
    in.take_into(modifiers);
    in.take_into(modifiers);
  } else if (in.peek_keyword("const")) {
    in.take_into(modifiers);
  } else if (peek_bracket_const(in)) {
    in.take_tree(modifiers);
  }
  if (peek_async_modifier(in)) in.take_into(modifiers);
  if (in.peek().is_punct('?') || in.peek().is_punct('!')) {
    // `?Trait` and `!Trait` take no binder, constness or `async`.
    if (bound->lifetimes != nullptr || !modifiers.empty()) {
      fail_polarity_clash(in, *bound);
      return false;
    }
    in.take_into(modifiers);
  }
  bound->path = parse_path(in, PathStyle::Type);
  return bound->path != nullptr;
}

auto parse_trait_bound(ParseStream& in) -> TraitBound* {
  auto* bound = in.make<TraitBound>();
  if (!parse_bound_lifetimes(in, bound->lifetimes)) return nullptr;
  return parse_trait_bound_rest(in, bound) ? bound : nullptr;
}

// `(Trait)`, `(for<'a> Trait<'a>)`, `(?Sized)`.
auto parse_parenthesized_bound(ParseStream& in) -> TraitBound* {
  Token open;
  Token close;
  ParseStream inner = in.take_group(open, close);
  if (inner.peek_lifetime()) {
    inner.fail_here("lifetime bounds may not be parenthesized");
    return nullptr;
  }
  TraitBound* bound = parse_trait_bound(inner);
  if (bound == nullptr || !inner.expect_end()) return nullptr;
  bound->paren_open = open;
  bound->paren_close = close;
  return bound;
}

// `use<'a, T, Self>`: the captured names are checked and kept as written.
auto parse_precise_capture(ParseStream& in) -> PreciseCapture* {
  auto* capture = in.make<PreciseCapture>();
  capture->use_kw = in.take();
  if (!in.expect_punct1('<', capture->lt)) return nullptr;
  while (!in.peek().is_punct('>')) {
    if (in.peek_lifetime()) {
      Lifetime lifetime;
      in.expect_lifetime(lifetime);
      capture->params.push_back(in.arena(), lifetime.apostrophe);
      capture->params.push_back(in.arena(), lifetime.ident.token);
    } else if (!in.peek_ident() && !in.peek_keyword("Self")) {
      in.fail_here("expected one of: lifetime, identifier, `Self`");
      return nullptr;
    } else {
      in.take_into(capture->params);
    }
    if (in.peek().is_punct('>')) break;
    if (!in.peek().is_punct(',')) {
      in.fail_here("expected `,` or `>`");
      return nullptr;
    }
    in.take_into(capture->params);
  }
  capture->gt = in.take();
  return capture;
}

// A trait object without `dyn` whose first bound is already parsed.
auto finish_bare_trait_object(ParseStream& in, TypeParamBound* first,
                              bool allow_plus) -> Type* {
  auto* object = in.make<TypeTraitObject>();
  object->bounds.pairs.push_back(in.arena(), {first, Token{}});
  if (allow_plus && !parse_more_bounds(in, object->bounds)) return nullptr;
  return object;
}

// A bare trait object whose first bound is `path`: `Trait + Send`.
auto bare_trait_object_after(ParseStream& in, Path* path) -> Type* {
  auto* bound = in.make<TraitBound>();
  bound->path = path;
  return finish_bare_trait_object(in, bound, true);
}

// `m!(..)` after the macro's path.
auto parse_type_macro(ParseStream& in, Path* path) -> Type* {
  auto* mac = in.make<TypeMacro>();
  mac->mac = parse_macro_rest(in, path);
  return mac->mac != nullptr ? mac : nullptr;
}

// `dyn Bounds` or `impl Bounds` into `node`, whose keyword and bounds are
// `kw` and `bounds`: greedy, then checked against `allow_plus`.
auto parse_keyword_bounds(ParseStream& in, bool allow_plus, Type* node,
                          Token& kw, BoundList& bounds) -> Type* {
  Span start = in.span_here();
  kw = in.take();
  if (!parse_bounds(in, bounds, true)) return nullptr;
  if (!allow_plus && !check_no_plus(in, bounds, start)) return nullptr;
  return node;
}

// `name: ...` or `...` ending the parameters of a fn pointer type.
auto parse_bare_variadic(ParseStream& in, Attrs& attrs) -> Variadic* {
  auto* variadic = in.make<Variadic>();
  variadic->attrs = syntax::move(attrs);
  if (!detail::peek_punct_at(in, "...")) {
    if (in.peek_keyword("_")) {
      auto* wild = in.make<PatWild>();
      wild->underscore = in.take();
      variadic->pat = wild;
    } else {
      auto* name = in.make<PatIdent>();
      name->ident = Ident{in.take()};
      variadic->pat = name;
    }
    variadic->colon = in.take();
  }
  variadic->dots = in.eat_punct("...");
  variadic->comma = in.eat_punct1(',');
  if (!in.expect_end()) return nullptr;
  return variadic;
}

// `name:` before a fn pointer parameter's type (any identifier or `_`).
auto peek_bare_fn_arg_name(const ParseStream& in) -> bool {
  return in.peek_any_ident() && detail::token_at(in, 1).is_punct(':') &&
         !detail::peek_punct_at(in, "::", 1);
}

// One parameter of a fn pointer type into `fn` (a TypeBareFn), or the
// variadic that ends them.
auto parse_bare_fn_arg(ParseStream& in, void* fn) -> Token* {
  auto& bare_fn = *static_cast<TypeBareFn*>(fn);
  Attrs attrs;
  if (!parse_outer_attrs(in, attrs)) return nullptr;
  bool named = peek_bare_fn_arg_name(in);
  if (detail::peek_punct_at(in, "...") ||
      (named && detail::peek_punct_at(in, "...", 2))) {
    // It ends the list: it takes its comma and requires the end.
    bare_fn.variadic = parse_bare_variadic(in, attrs);
    return bare_fn.variadic != nullptr ? &bare_fn.variadic->comma : nullptr;
  }
  auto* arg = in.make<BareFnArg>();
  arg->attrs = syntax::move(attrs);
  if (named) {
    arg->name = Ident{in.take()};
    arg->colon = in.take();
  }
  arg->ty = parse_type(in);
  if (arg->ty == nullptr) return nullptr;
  bare_fn.inputs.pairs.push_back(in.arena(), {arg, Token{}});
  return &bare_fn.inputs.pairs.back().sep;
}

// `for<'a> unsafe extern "C" fn(A, B, ...) -> R`; `lifetimes` already read.
auto parse_bare_fn(ParseStream& in, BoundLifetimes* lifetimes) -> Type* {
  auto* fn = in.make<TypeBareFn>();
  fn->lifetimes = lifetimes;
  fn->unsafe_kw = in.eat_keyword("unsafe");
  if (in.peek_keyword("extern")) fn->abi = detail::parse_abi(in);
  if (!in.expect_keyword("fn", fn->fn_kw)) return nullptr;
  if (!parse_delimited_list(in, Delimiter::Parenthesis, fn->paren_open,
                            fn->paren_close, fn, parse_bare_fn_arg)) {
    return nullptr;
  }
  if (!detail::parse_return_type_no_bounds(in, fn->output)) return nullptr;
  return fn;
}

auto peek_bare_fn(const ParseStream& in) -> bool {
  return in.peek_keyword("fn") || in.peek_keyword("unsafe") ||
         in.peek_keyword("extern");
}

// `for<'a> fn(&'a u8)` or the bound of a bare trait object,
// `for<'a> Fn(&'a u8) + Send`.
auto parse_for_type(ParseStream& in, bool allow_plus) -> Type* {
  BoundLifetimes* lifetimes = nullptr;
  if (!parse_bound_lifetimes(in, lifetimes)) return nullptr;
  if (lifetimes == nullptr) {
    ParseStream after_for = in;
    after_for.take();
    after_for.fail_here("expected `<`");
    return nullptr;
  }
  if (peek_bare_fn(in)) return parse_bare_fn(in, lifetimes);
  auto* bound = in.make<TraitBound>();
  bound->lifetimes = lifetimes;
  if (!parse_trait_bound_rest(in, bound)) return nullptr;
  return finish_bare_trait_object(in, bound, allow_plus);
}

auto parse_reference_type(ParseStream& in) -> Type* {
  const Token* start = in.position();
  auto* ref = in.make<TypeReference>();
  ref->and_token = in.take();
  if (in.peek_lifetime()) in.expect_lifetime(ref->lifetime);
  if (in.peek_keyword("pin") && (detail::peek_keyword_at(in, "mut", 1) ||
                                 detail::peek_keyword_at(in, "const", 1))) {
    // `&pin mut T`, `&'a pin const T` (unstable): kept as its tokens.
    in.take();
    in.take();
    if (parse_type_impl(in, false) == nullptr) return nullptr;
    return make_type_verbatim(in, start);
  }
  ref->mut_kw = in.eat_keyword("mut");
  ref->elem = parse_type_impl(in, false);
  return ref->elem != nullptr ? ref : nullptr;
}

auto parse_pointer(ParseStream& in) -> Type* {
  auto* ptr = in.make<TypePtr>();
  ptr->star = in.take();
  ptr->const_kw = in.eat_keyword("const");
  if (!ptr->const_kw.present()) ptr->mut_kw = in.eat_keyword("mut");
  if (!ptr->const_kw.present() && !ptr->mut_kw.present()) {
    in.fail_here("expected `mut` or `const` keyword in raw pointer type");
    return nullptr;
  }
  ptr->elem = parse_type_impl(in, false);
  return ptr->elem != nullptr ? ptr : nullptr;
}

// `[T]` or `[T; N]`.
auto parse_slice_or_array(ParseStream& in) -> Type* {
  Token open;
  Token close;
  ParseStream inner = in.take_group(open, close);
  Type* elem = parse_type(inner);
  if (elem == nullptr) return nullptr;
  if (inner.is_empty()) {
    auto* slice = in.make<TypeSlice>();
    slice->bracket_open = open;
    slice->elem = elem;
    slice->bracket_close = close;
    return slice;
  }
  auto* array = in.make<TypeArray>();
  array->bracket_open = open;
  array->elem = elem;
  if (!inner.expect_punct1(';', array->semi)) return nullptr;
  array->len = parse_expr(inner);
  if (array->len == nullptr || !inner.expect_end()) return nullptr;
  array->bracket_close = close;
  return array;
}

// The bound a parenthesized type stands for before a `+`: `(Trait) + Send`,
// `(for<'a> Trait<'a>) + Send`. Null when the type is no trait.
auto paren_as_bound(ParseStream& in, TypeParen* paren) -> TraitBound* {
  if (auto* path = dyn_cast<TypePath>(paren->elem);
      path != nullptr && path->qself == nullptr) {
    auto* bound = in.make<TraitBound>();
    bound->path = path->path;
    bound->paren_open = paren->paren_open;
    bound->paren_close = paren->paren_close;
    return bound;
  }
  auto* object = dyn_cast<TypeTraitObject>(paren->elem);
  if (object == nullptr || object->dyn_kw.present() ||
      object->bounds.size() != 1 || object->bounds.trailing_separator()) {
    return nullptr;
  }
  auto* bound = dyn_cast<TraitBound>(object->bounds[0]);
  if (bound == nullptr || bound->paren_open.present()) return nullptr;
  bound->paren_open = paren->paren_open;
  bound->paren_close = paren->paren_close;
  return bound;
}

// `()`, `(T)`, `(T,)`, `(A, B)`, and `(Trait) + Send`.
auto parse_paren_or_tuple(ParseStream& in, bool allow_plus) -> Type* {
  Token open;
  Token close;
  ParseStream inner = in.take_group(open, close);
  auto* tuple = in.make<TypeTuple>();
  tuple->paren_open = open;
  tuple->paren_close = close;
  if (inner.is_empty()) return tuple;
  Type* first = parse_type(inner);
  if (first == nullptr) return nullptr;
  if (inner.is_empty()) {
    auto* paren = in.make<TypeParen>();
    paren->paren_open = open;
    paren->elem = first;
    paren->paren_close = close;
    if (!allow_plus || !in.peek().is_punct('+')) return paren;
    TraitBound* bound = paren_as_bound(in, paren);
    if (bound == nullptr) return paren;  // reported by parse_type
    return finish_bare_trait_object(in, bound, true);
  }
  tuple->elems.pairs.push_back(in.arena(), {first, Token{}});
  if (!inner.expect_punct1(',', tuple->elems.pairs.back().sep) ||
      !parse_comma_list<parse_type>(inner, tuple->elems)) {
    return nullptr;
  }
  return tuple;
}

auto peek_macro_type_bang(const ParseStream& in) -> bool {
  if (!in.peek().is_punct('!')) return false;
  const Token& next = detail::token_at(in, 1);
  return next.kind() == TokenKind::Open && next.delimiter() != Delimiter::None;
}

// A path type, a macro type `m!(..)` or a bare trait object `Trait + Send`.
auto parse_path_type(ParseStream& in, bool allow_plus) -> Type* {
  QSelf* qself = nullptr;
  Path* path = parse_qualified_path(in, PathStyle::Type, qself);
  if (path == nullptr) return nullptr;
  if (qself == nullptr && peek_macro_type_bang(in)) {
    return parse_type_macro(in, path);
  }
  if (qself == nullptr && allow_plus && in.peek().is_punct('+')) {
    return bare_trait_object_after(in, path);
  }
  auto* type_path = in.make<TypePath>();
  type_path->qself = qself;
  type_path->path = path;
  return type_path;
}

// The invisible group of a `$t:ty` (or `$p:path`) fragment. A path inside
// may still go on as a macro or the first bound of a bare trait object, the
// group then standing around the path.
auto parse_type_group(ParseStream& in, bool allow_plus) -> Type* {
  auto* group = in.make<TypeGroup>();
  ParseStream inner = in.take_group(group->group_open, group->group_close);
  group->elem = parse_type(inner);
  if (group->elem == nullptr || !inner.expect_end()) return nullptr;
  auto* type_path = dyn_cast<TypePath>(group->elem);
  if (type_path == nullptr || type_path->qself != nullptr ||
      type_path->path->group_open.present()) {
    return group;
  }
  bool plus = allow_plus && in.peek().is_punct('+');
  if (!plus && !peek_macro_type_bang(in)) return group;
  Path* path = type_path->path;
  path->group_open = group->group_open;
  path->group_close = group->group_close;
  return plus ? bare_trait_object_after(in, path) : parse_type_macro(in, path);
}

// `unsafe<'a> T`, an unsafe binder type (unstable): kept as its tokens.
auto parse_unsafe_binder(ParseStream& in) -> Type* {
  const Token* start = in.position();
  in.take();
  Generics* params = nullptr;
  if (!parse_generics(in, params) || parse_type(in) == nullptr) return nullptr;
  return make_type_verbatim(in, start);
}

// `builtin # name(..)` (unstable built-in type syntax): kept as its tokens.
auto parse_builtin_type(ParseStream& in) -> Type* {
  const Token* start = in.position();
  in.take();
  in.take();
  Ident name;
  if (!in.expect_ident(name)) return nullptr;
  const Token& t = in.peek();
  if (t.kind() != TokenKind::Open || t.delimiter() == Delimiter::None) {
    in.fail_here("expected `(`");
    return nullptr;
  }
  Token open;
  Token close;
  (void)in.take_group(open, close);
  return make_type_verbatim(in, start);
}

auto parse_type_start(ParseStream& in, bool allow_plus) -> Type* {
  const Token& t = in.peek();
  switch (t.kind()) {
    case TokenKind::Open:
      switch (t.delimiter()) {
        case Delimiter::None:
          return parse_type_group(in, allow_plus);
        case Delimiter::Parenthesis:
          return parse_paren_or_tuple(in, allow_plus);
        case Delimiter::Bracket:
          return parse_slice_or_array(in);
        case Delimiter::Brace:
          break;
      }
      break;
    case TokenKind::Punct:
      switch (t.ch()) {
        case '&':
          return parse_reference_type(in);
        case '*':
          return parse_pointer(in);
        case '!': {
          auto* never = in.make<TypeNever>();
          never->bang = in.take();
          return never;
        }
        case '\'':
          if (!in.peek_lifetime()) break;
          [[fallthrough]];
        case '?': {
          TypeParamBound* first = parse_type_param_bound(in);
          if (first == nullptr) return nullptr;
          return finish_bare_trait_object(in, first, allow_plus);
        }
        case ':':
          if (!detail::peek_punct_at(in, "::")) break;
          [[fallthrough]];
        case '<':
          return parse_path_type(in, allow_plus);
        default:
          break;
      }
      break;
    case TokenKind::Ident:
      switch (t.keyword()) {
        case keyword_of("_"): {
          auto* infer = in.make<TypeInfer>();
          infer->underscore = in.take();
          return infer;
        }
        case keyword_of("unsafe"):
          if (detail::token_at(in, 1).is_punct('<'))
            return parse_unsafe_binder(in);
          return parse_bare_fn(in, nullptr);
        case keyword_of("fn"):
        case keyword_of("extern"):
          return parse_bare_fn(in, nullptr);
        case keyword_of("for"):
          return parse_for_type(in, allow_plus);
        case keyword_of("impl"): {
          auto* impl = in.make<TypeImplTrait>();
          return parse_keyword_bounds(in, allow_plus, impl, impl->impl_kw,
                                      impl->bounds);
        }
        case keyword_of("dyn"):
          if (dyn_is_keyword(in)) {
            auto* object = in.make<TypeTraitObject>();
            return parse_keyword_bounds(in, allow_plus, object, object->dyn_kw,
                                        object->bounds);
          }
          break;
        default:
          if (t.is_keyword("builtin") &&
              detail::token_at(in, 1).is_punct('#')) {
            return parse_builtin_type(in);
          }
          break;
      }
      if (peek_segment_ident(in)) return parse_path_type(in, allow_plus);
      break;
    default:
      break;
  }
  in.fail_here("expected type");
  return nullptr;
}

auto parse_type_impl(ParseStream& in, bool allow_plus) -> Type* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  Span start = in.span_here();
  Type* ty = parse_type_start(in, allow_plus);
  if (ty == nullptr) return nullptr;
  if (allow_plus && in.peek().is_punct('+')) {
    // `&Trait + Send`, `(dyn A) + B`: only a path may take more bounds.
    in.fail_at(start, start, "expected a path on the left-hand side of `+`");
    return nullptr;
  }
  return ty;
}

// `-> Type`, or nothing.
auto parse_return_type_impl(ParseStream& in, ReturnType*& out, bool allow_plus)
    -> bool {
  out = nullptr;
  if (!detail::peek_punct_at(in, "->")) return true;
  auto* ret = in.make<ReturnType>();
  ret->arrow[0] = in.take();
  ret->arrow[1] = in.take();
  ret->ty = parse_type_impl(in, allow_plus);
  if (ret->ty == nullptr) return false;
  out = ret;
  return true;
}

}  // namespace

namespace detail {

auto parse_abi(ParseStream& in) -> Abi* {
  auto* abi = in.make<Abi>();
  abi->extern_kw = in.take();
  if (in.peek_literal()) abi->name = in.take();
  return abi;
}

auto can_begin_type(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  switch (t.kind()) {
    case TokenKind::Open:
      return t.delimiter() != Delimiter::Brace;
    case TokenKind::Punct:
      switch (t.ch()) {
        case '&':
        case '*':
        case '!':
        case '?':
        case '<':
          return true;
        case '\'':
          return in.peek_lifetime();
        case ':':
          return detail::peek_punct_at(in, "::");
        default:
          return false;
      }
    case TokenKind::Ident:
      // `dyn` is a name where it is no keyword.
      switch (t.keyword()) {
        case keyword_of("_"):
        case keyword_of("fn"):
        case keyword_of("unsafe"):
        case keyword_of("extern"):
        case keyword_of("for"):
        case keyword_of("impl"):
        case keyword_of("dyn"):
          return true;
        default:
          return peek_segment_ident(in);
      }
    default:
      return false;
  }
}

auto can_begin_bound(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  switch (t.kind()) {
    case TokenKind::Open:
      return t.delimiter() == Delimiter::Parenthesis ||
             t.delimiter() == Delimiter::None || peek_bracket_const(in);
    case TokenKind::Punct:
      switch (t.ch()) {
        case '?':
        case '!':
          return true;
        case '\'':
          return in.peek_lifetime();
        case '~':
          return detail::peek_keyword_at(in, "const", 1);
        case ':':
          return detail::peek_punct_at(in, "::");
        default:
          return false;
      }
    case TokenKind::Ident:
      // `async` is a name where it is no keyword.
      switch (t.keyword()) {
        case keyword_of("const"):
        case keyword_of("async"):
        case keyword_of("for"):
        case keyword_of("use"):
          return true;
        default:
          return peek_segment_ident(in);
      }
    default:
      return false;
  }
}

auto parse_return_type_no_bounds(ParseStream& in, ReturnType*& out) -> bool {
  return parse_return_type_impl(in, out, false);
}

}  // namespace detail

auto parse_type(ParseStream& in) -> Type* { return parse_type_impl(in, true); }

auto parse_type_no_bounds(ParseStream& in) -> Type* {
  return parse_type_impl(in, false);
}

auto parse_bounds(ParseStream& in, BoundList& out, bool allow_empty) -> bool {
  if (!can_begin_bound(in)) {
    if (allow_empty) return true;
    in.fail_here("expected trait bound or lifetime");
    return false;
  }
  TypeParamBound* first = parse_type_param_bound(in);
  if (first == nullptr) return false;
  out.pairs.push_back(in.arena(), {first, Token{}});
  return parse_more_bounds(in, out);
}

auto parse_type_param_bound(ParseStream& in) -> TypeParamBound* {
  if (in.peek_lifetime()) {
    auto* bound = in.make<LifetimeBound>();
    in.expect_lifetime(bound->lifetime);
    return bound;
  }
  if (in.peek_keyword("use")) return parse_precise_capture(in);
  if (in.peek_group(Delimiter::Parenthesis))
    return parse_parenthesized_bound(in);
  return parse_trait_bound(in);
}

auto parse_return_type(ParseStream& in, ReturnType*& out) -> bool {
  return parse_return_type_impl(in, out, true);
}

}  // namespace syntax
