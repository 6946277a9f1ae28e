/*
 * Rewrites each `async fn` of a trait or impl block, in place, into a plain `fn` that returns a
 * pinned, boxed future. expand picks the driver for the item, and the driver calls transform_block
 * and then transform_sig on each method. That order matters: the body is built from the `async`
 * token, the declared return type and the argument patterns, all of which transform_sig
 * overwrites. Return types and bodies are assembled as tokens and parsed back into nodes, with
 * failures recorded in the shared ParseState. print_item writes the finished tree out.
 */
#include "expand.h"

#include "bound.h"
#include "lifetime.h"
#include "receiver.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "verbatim.h"

namespace velkan {

using syntax::Delimiter;
using syntax::Span;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenBuilder;
using syntax::TokenStream;

namespace {

auto comma() -> Token { return Token::punct(',', Spacing::Alone, Span::call_site()); }

// A path of plain segments, each `::` and identifier at `span`.
auto make_path(syntax::Arena& arena, bool leading_colon,
               std::initializer_list<std::string_view> segments, Span span)
    -> syntax::Path* {
  auto* path = arena.make<syntax::Path>();
  syntax::Op2 colon2 = {Token::punct(':', Spacing::Joint, span),
                        Token::punct(':', Spacing::Alone, span)};
  if (leading_colon) path->leading_colon = colon2;
  for (std::string_view name : segments) {
    auto* segment = arena.make<syntax::PathSegment>();
    segment->ident.token = Token::ident(name, span);
    path->segments.push(segment, colon2);
  }
  return path;
}

auto make_type_path(syntax::Arena& arena, const syntax::Ident& ident)
    -> syntax::TypePath* {
  auto* path = arena.make<syntax::Path>();
  auto* segment = arena.make<syntax::PathSegment>();
  segment->ident = ident;
  path->segments.push(segment, {});
  auto* type = arena.make<syntax::TypePath>();
  type->path = path;
  return type;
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

// `'a: 'velkan` (with a trailing `+` and then `rest` when `trailing_plus`).
auto lifetime_predicate(syntax::Arena& arena, const syntax::Lifetime& lifetime,
                        Span span, bool trailing_plus,
                        syntax::LifetimeList rest = {})
    -> syntax::PredicateLifetime* {
  auto* predicate = arena.make<syntax::PredicateLifetime>();
  predicate->lifetime = lifetime;
  predicate->colon = Token::punct(':', Spacing::Alone, span);
  // The first bound's `+` is what joins it to `rest`, so a non-empty `rest` needs `trailing_plus`.
  // With `'a` and a `rest` of `'b` the result is `'a: 'velkan + 'b`; with an empty `rest` it is
  // `'a: 'velkan +`, which Rust accepts.
  predicate->bounds.pairs.push_back(
      {velkan_lifetime(span),
       trailing_plus ? Token::punct('+', Spacing::Alone, span) : Token()});
  for (auto& pair : rest.pairs) predicate->bounds.pairs.push_back(pair);
  return predicate;
}

// Reads generated tokens back as a node; records an internal error if they
// do not parse, which would be a fault of the engine.
template <class Step>
auto read_back(const TokenStream& tokens, syntax::ParseState& state,
               std::string_view what, Step step) {
  // The step runs on a state of its own, so that its message can be wrapped before it reaches the
  // caller's state. On failure the returned node is null, and callers have to test it before use.
  syntax::ParseState scratch(state.arena(), state.options());
  auto node = syntax::parse_whole(tokens.entries(), scratch, step);
  if (!node) {
    state.fail(syntax::Error::at(
        Span::call_site(), "velkan: internal error: the generated " +
                               std::string(what) + " does not parse: " +
                               scratch.error().message()));
  }
  return node;
}

auto is_cfg(const syntax::Attribute& attr) -> bool {
  const syntax::Path* path = attr.path;
  return path != nullptr && !present(path->leading_colon) &&
         path->segments.size() == 1 && path->segments[0]->ident.is("cfg");
}

// `#[path(inner)]` at the call site, inner being written by `fill`.
template <class Fill>
auto make_attribute(syntax::Arena& arena, std::string_view name, Fill fill)
    -> syntax::Attribute* {
  auto* attr = arena.make<syntax::Attribute>();
  Span span = Span::call_site();
  attr->pound = Token::punct('#', Spacing::Alone, span);
  attr->bracket_open = Token::open(Delimiter::Bracket, span, span);
  attr->path = make_path(arena, false, {name}, span);
  TokenStream input;
  fill(input);
  // With a `fill` that writes nothing the input stays empty, and the attribute is just its path,
  // as in `#[must_use]`.
  attr->input.assign(input.entries().begin(), input.entries().end());
  attr->bracket_close = Token::close(Delimiter::Bracket, span);
  return attr;
}

auto must_use(syntax::Arena& arena) -> syntax::Attribute* {
  return make_attribute(arena, "must_use", [](TokenStream&) {});
}

auto lint_list(syntax::Arena& arena,
               std::initializer_list<std::string_view> lints)
    -> syntax::Attribute* {
  return make_attribute(arena, "allow", [&](TokenStream& out) {
    TokenBuilder b(out);
    b.group(Delimiter::Parenthesis, [&](TokenBuilder& inner) {
      inner.repeat(lints, ",", [](TokenBuilder& each, std::string_view lint) {
        // An identifier token cannot contain `::`, so a tool lint is split after the eight
        // characters of `clippy::`: "clippy::shadow_same" becomes `clippy`, `::`, `shadow_same`.
        if (lint.starts_with("clippy::")) {
          each.push_ident("clippy").push_punct("::").push_ident(lint.substr(8));
        } else {
          each.push_ident(lint);
        }
      });
    });
  });
}

// ------------------------------------------------------------ signature

// Step 4: the bounds of the method's own parameters move into the where
// clause, behind `'velkan`.
void bound_own_params(syntax::Arena& arena, syntax::Generics* generics,
                      syntax::WhereClause& where) {
  if (generics == nullptr) return;
  for (auto& pair : generics->params.pairs) {
    if (auto* param = syntax::dyn_cast<syntax::TypeParam>(pair.value)) {
      // The span has to be read before the colon is cleared on the next line. A parameter written
      // without bounds has no colon and lends the span of its name instead.
      Span span = param->colon.present() ? param->colon.span() : param->ident.span();
      param->colon = Token();
      // A parameter with attributes keeps its bounds where they are. If a `#[cfg]` removed the
      // parameter, a predicate in the where clause would still name it and fail to compile.
      if (!param->attrs.empty()) {
        param->bounds.push(make_lifetime_bound(arena, velkan_lifetime(Span::call_site())),
                           Token::punct('+', Spacing::Alone, Span::call_site()));
        continue;
      }
      auto* predicate = arena.make<syntax::PredicateType>();
      predicate->bounded_ty = make_type_path(arena, param->ident);
      predicate->colon = Token::punct(':', Spacing::Alone, span);
      predicate->bounds.pairs.push_back(
          {make_lifetime_bound(arena, velkan_lifetime(span)),
           Token::punct('+', Spacing::Alone, span)});
      // `T: Debug` ends up as a plain `T` in the angle brackets and `T: 'velkan + Debug` in the
      // where clause. The bounds are cleared afterwards so that they are not stated twice.
      for (auto& bound : param->bounds.pairs) predicate->bounds.pairs.push_back(bound);
      param->bounds = {};
      where.predicates.push(predicate, comma());
    } else if (auto* param = syntax::dyn_cast<syntax::LifetimeParam>(pair.value)) {
      Span span = param->colon.present() ? param->colon.span() : param->lifetime.span();
      param->colon = Token();
      // Same rule as for type parameters: with attributes present, `'velkan` joins the inline
      // bounds and no predicate is made.
      if (!param->attrs.empty()) {
        param->bounds.push(velkan_lifetime(Span::call_site()),
                           Token::punct('+', Spacing::Alone, Span::call_site()));
        continue;
      }
      // The bounds move to the predicate, so `<'a: 'b>` becomes `<'a>` with `'a: 'velkan + 'b`.
      // Const parameters match neither branch and stay untouched, since they have no bounds to
      // move.
      syntax::LifetimeList taken = std::move(param->bounds);
      param->bounds = {};
      where.predicates.push(
          lifetime_predicate(arena, param->lifetime, span, true, std::move(taken)),
          comma());
    }
  }
}

// Step 9: `Self: [bounds +] 'velkan`, all at the call site.
auto self_predicate(syntax::Arena& arena,
                    const std::vector<InferredBound>& bounds)
    -> syntax::PredicateType* {
  Span span = Span::call_site();
  auto* predicate = arena.make<syntax::PredicateType>();
  predicate->bounded_ty = make_type_path(arena, syntax::Ident{Token::ident("Self", span)});
  predicate->colon = Token::punct(':', Spacing::Alone, span);
  Token plus = Token::punct('+', Spacing::Alone, span);
  for (InferredBound bound : bounds) {
    auto* trait = arena.make<syntax::TraitBound>();
    // The leading `::` makes the path start at a crate name, so a module called `core` in the
    // user's scope cannot capture it.
    trait->path = make_path(arena, true, {"core", "marker", bound.as_str()}, span);
    predicate->bounds.push(trait, plus);
  }
  // The lifetime comes last and is there even when `bounds` is empty: with `Sync` the predicate
  // reads `Self: ::core::marker::Sync + 'velkan`, without it `Self: 'velkan`.
  predicate->bounds.push(make_lifetime_bound(arena, velkan_lifetime(span)), plus);
  return predicate;
}

// Step 10: receivers lose `mut`; identifier patterns lose `ref` and `mut`;
// other patterns of non-reference arguments become `__argN`; `impl Trait`
// types gain `'velkan`.
void normalise_args(syntax::Arena& arena, syntax::Signature& sig) {
  for (size_t index = 0; index < sig.inputs.size(); ++index) {
    syntax::FnArg* arg = sig.inputs[index];
    if (auto* receiver = syntax::dyn_cast<syntax::Receiver>(arg)) {
      // In `mut self` the `mut` belongs to the binding, and rebind_args has already copied it to
      // `__self`. In `&mut self` it is part of the type and has to stay.
      if (!receiver->and_token.present()) receiver->mut_kw = Token();
      continue;
    }
    auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(arg);
    if (typed == nullptr) continue;
    // This test mirrors the one in rebind_args: an argument of reference type is not rebound in
    // the body, so its pattern must go on binding the names that the body uses.
    if (syntax::isa<syntax::TypeReference>(typed->ty)) {
      // The pattern stays as written.
    } else if (auto* ident = syntax::dyn_cast<syntax::PatIdent>(typed->pat)) {
      // The body's own `let` statements carry the `ref` and `mut` from here on. They were
      // generated from this same pattern, which is one reason why transform_block has to run
      // first.
      ident->ref_kw = Token();
      ident->mut_kw = Token();
    } else {
      auto* named = arena.make<syntax::PatIdent>();
      named->mut_kw = mut_pat(*typed->pat);
      // The index counts every input, the receiver included: in `f(&self, (a, b): (A, B))` the
      // tuple becomes `__arg1`. rebind_args counts the same way, so the body refers to the same
      // name.
      named->ident = positional_arg(index, *typed->pat, arena);
      typed->pat = named;
    }
    AddLifetimeToImplTrait(arena).visit_type(typed->ty);
  }
}

// ------------------------------------------------------------------ body

// The argument's `#[cfg(...)]` attributes, which its binding shares.
void forward_cfg_attrs(const syntax::FnArgTyped& arg, TokenStream& decls) {
  for (const syntax::Attribute* attr : arg.attrs) {
    if (is_cfg(*attr)) syntax::print(*attr, decls);
  }
}

// `let x = x;` for an identifier argument, with its `mut` and its `#[cfg]`
// attributes. `ref x: T` binds `x: &T`, and the body was written for that
// type: the binding becomes `let x = &x;` (`let mut x = x; let x = &mut x;`
// for `ref mut`), a borrow of the argument moved into the async block. A
// subpattern does not come along: it could make the `let` refutable.
void rebind_ident(const syntax::FnArgTyped& arg, const syntax::PatIdent& pat,
                  TokenStream& decls) {
  // The builder and the calls to forward_cfg_attrs write to the same stream, so the order of the
  // calls is the order of the tokens.
  TokenBuilder b(decls);
  const Token& name = pat.ident.token;
  forward_cfg_attrs(arg, decls);
  b.push_ident("let");
  if (pat.mut_kw.present()) b.push(pat.mut_kw);
  b.push(name).push_punct("=").push(name).push_punct(";");
  if (!pat.ref_kw.present()) return;
  // An attribute covers one statement only, so the second `let` needs the `#[cfg]` again;
  // otherwise it would remain when the argument is configured out.
  forward_cfg_attrs(arg, decls);
  b.push_ident("let").push(name).push_punct("=").push_punct("&");
  if (pat.mut_kw.present()) b.push(pat.mut_kw);
  b.push(name).push_punct(";");
}

// The statements that move each argument into the async block, in order.
auto rebind_args(syntax::Arena& arena, const syntax::Signature& sig,
                 TokenStream& decls) -> bool {
  // An `async move` block captures only the variables it mentions. Rebinding an argument mentions
  // it, so even an unused one is moved into the future and dropped when the future is done, not
  // when the method returns. Following the argument order keeps the drop order too, since locals
  // are dropped in reverse order of declaration.
  bool has_receiver = false;
  for (size_t index = 0; index < sig.inputs.size(); ++index) {
    const syntax::FnArg* arg = sig.inputs[index];
    TokenBuilder b(decls);
    if (const auto* receiver = syntax::dyn_cast<syntax::Receiver>(arg)) {
      has_receiver = true;
      b.push_ident("let");
      if (receiver->mut_kw.present()) b.push(receiver->mut_kw);
      // `self` is a keyword and cannot be declared by a `let`, hence the new name; it takes the
      // span of the original `self`.
      b.push_ident("__self", receiver->self_kw.span());
      b.push_punct("=").push(receiver->self_kw).push_punct(";");
      continue;
    }
    const auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(arg);
    // References have no destructor, so nothing depends on when an unused one is dropped, and they
    // need no rebinding.
    if (typed == nullptr || syntax::isa<syntax::TypeReference>(typed->ty)) continue;
    if (const auto* ident = syntax::dyn_cast<syntax::PatIdent>(typed->pat)) {
      rebind_ident(*typed, *ident, decls);
      continue;
    }
    forward_cfg_attrs(*typed, decls);
    Token name = positional_arg(index, *typed->pat, arena).token;
    // `let _ = __arg1;` would not move the value, so a wildcard argument is bound to its generated
    // name instead and lives as long as the other arguments.
    if (syntax::isa<syntax::PatWild>(typed->pat)) {
      b.push_ident("let").push(name).push_punct("=").push(name).push_punct(";");
      continue;
    }
    b.push_ident("let");
    syntax::print(*typed->pat, decls);
    // The inner `let` moves the whole argument before the pattern takes it apart: `(a, _)` gives
    // `let (a, _) = { let __arg1 = __arg1; __arg1 };`. Matching on `__arg1` directly would move
    // only the parts that the pattern binds.
    b.push_punct("=").group(Delimiter::Brace, [&](TokenBuilder& inner) {
      inner.push_ident("let").push(name).push_punct("=").push(name).push_punct(";");
      inner.push(name);
    });
    b.push_punct(";");
  }
  return has_receiver;
}

void print_stmts(const syntax::Block& block, TokenStream& out) {
  for (const syntax::Stmt* stmt : block.stmts) syntax::print(*stmt, out);
}

// The block in its own braces, without its inner attributes: those stay on
// the method's body.
void print_braced(const syntax::Block& block, TokenStream& out) {
  // The braces keep the body in a scope of its own, inside the one that holds the rebound
  // arguments, so a `let` in the body shadows an argument without ending its life.
  syntax::print_token(block.brace_open, out);
  print_stmts(block, out);
  syntax::print_token(block.brace_close, out);
}

void allow_unreachable_code(TokenBuilder& b) {
  b.push_punct("#").group(Delimiter::Bracket, [](TokenBuilder& attr) {
    attr.push_ident("allow").group(Delimiter::Parenthesis, [](TokenBuilder& lint) {
      lint.push_ident("unreachable_code");
    });
  });
}

// Sets `result` when a type mentions `Self::Name` for one of the given names, at any depth that
// the walk reaches, as in `Option<Self::Name>`. It holds the name list by reference, so the list
// has to outlive the visitor.
class AssociatedTypeImplTraits : public syntax::VisitorMut {
 public:
  explicit AssociatedTypeImplTraits(const ImplTraitAssocTypes& names) : names_(names) {}
  bool result = false;

  void visit_type_path(syntax::TypePath& node) override {
    const syntax::Path* path = node.path;
    // Only the plain two-segment form counts. `<Self as Trait>::Name` has a qself and is passed
    // over, though the walk below still looks inside it.
    if (node.qself == nullptr && path != nullptr && path->segments.size() == 2 &&
        path->segments[0]->ident.is("Self")) {
      std::string_view name = path->segments[1]->ident.text();
      for (std::string_view assoc : names_) {
        if (assoc == name) result = true;
      }
    }
    walk(*this, node);
  }

 private:
  const ImplTraitAssocTypes& names_;
};

// Puts `_` in place of each `impl Trait` it meets, because Rust does not allow `impl Trait` in the
// type of a `let`. `Option<impl Debug>` becomes `Option<_>`, and inference fills in the rest.
class ReplaceImplTraitWithInfer : public syntax::VisitorMut {
 public:
  explicit ReplaceImplTraitWithInfer(syntax::Arena& arena) : arena_(arena) {}

  void visit_type(syntax::Type*& slot) override {
    if (auto* impl = syntax::dyn_cast<syntax::TypeImplTrait>(slot)) {
      auto* infer = arena_.make<syntax::TypeInfer>();
      infer->underscore = Token::ident("_", impl->impl_kw.span());
      // The slot is the parent's own pointer, so assigning to it relinks the tree. The visit that
      // follows sees the new node, and whatever was nested in the old `impl Trait` is gone with
      // it.
      slot = infer;
    }
    syntax::visit_node(*this, *slot);
  }

 private:
  syntax::Arena& arena_;
};

// --------------------------------------------------------------- driver

auto is_async_fn(syntax::Item* item) -> syntax::ItemFn* {
  // Null stands for both "not a function" and "not async"; the drivers leave such items as they
  // are.
  auto* fn = syntax::dyn_cast<syntax::ItemFn>(item);
  if (fn == nullptr || fn->sig == nullptr || !fn->sig->async_kw.present()) return nullptr;
  return fn;
}

void expand_trait(syntax::ItemTrait& trait, bool not_send, syntax::ParseState& state) {
  syntax::Arena& arena = state.arena();
  Context context = Context::trait_def(state, trait.generics, trait.supertraits);
  for (syntax::Item* item : trait.items) {
    syntax::ItemFn* fn = is_async_fn(item);
    if (fn == nullptr) continue;
    // Whether `Self` is used has to be settled from the source as written, before transform_block
    // replaces the body's statements and transform_sig changes the arguments.
    bool has_self = has_self_in_sig(*fn->sig);
    fn->attrs.push_back(must_use(arena));
    bool has_default = fn->block != nullptr;
    if (has_default) {
      // In a default method `Self` is still generic, so a use in the body alone is enough to need
      // the `Self: 'velkan` predicate.
      has_self = has_self || has_self_in_block(*fn->block);
      transform_block(context, *fn->sig, *fn->block);
      fn->attrs.push_back(lint_suppress_with_body(arena));
    } else {
      fn->attrs.push_back(lint_suppress_without_body(arena));
    }
    // Signatures without a body are rewritten as well, so that the declaration and its
    // implementations agree on the returned type.
    transform_sig(context, *fn->sig, has_self, has_default, not_send);
  }
}

// A method of the impl block that the parser kept as raw tokens: rewritten
// when it parses as a bodiless `async fn`, left exactly as it was otherwise.
void expand_verbatim_fn(Context context, syntax::ItemVerbatim& item, bool not_send) {
  // Failing to parse is an ordinary outcome here, so the errors go to a scratch state that is
  // dropped with it.
  syntax::ParseState scratch(context.arena(), context.state().options());
  std::optional<VerbatimFn> fn;
  syntax::TokenList tokens = item.tokens;
  auto* parsed = syntax::parse_whole(tokens, scratch, [&](syntax::ParseStream& in) {
    fn = VerbatimFn::parse(in);
    return fn ? &*fn : nullptr;
  });
  // `parsed` is tested rather than `fn`: VerbatimFn::parse can succeed on the start of the tokens
  // and leave some unread, in which case `fn` is set but the item as a whole did not match.
  if (parsed == nullptr || !fn->sig->async_kw.present()) return;
  bool has_self = has_self_in_sig(*fn->sig);
  transform_sig(context, *fn->sig, has_self, false, not_send);
  fn->attrs.push_back(lint_suppress_with_body(context.arena()));
  TokenStream out;
  fn->to_tokens(out);
  // The item keeps its kind and only its tokens are exchanged. Up to this point it has not been
  // modified, so the early return above leaves it intact.
  item.tokens.assign(out.entries().begin(), out.entries().end());
}

void expand_impl(syntax::ItemImpl& impl, bool not_send, syntax::ParseState& state) {
  // The names of associated types defined as `impl Trait` are gathered in a pass of their own,
  // because a method may stand before the `type` item that its return type mentions.
  ImplTraitAssocTypes impl_trait_assoc_types;
  for (syntax::Item* item : impl.items) {
    auto* type = syntax::dyn_cast<syntax::ItemType>(item);
    if (type != nullptr && syntax::isa<syntax::TypeImplTrait>(type->ty)) {
      impl_trait_assoc_types.push_back(type->ident.text());
    }
  }
  Context context = Context::trait_impl(state, impl.generics, impl_trait_assoc_types);
  for (syntax::Item* item : impl.items) {
    if (auto* verbatim = syntax::dyn_cast<syntax::ItemVerbatim>(item)) {
      expand_verbatim_fn(context, *verbatim, not_send);
      continue;
    }
    syntax::ItemFn* fn = is_async_fn(item);
    if (fn == nullptr || fn->block == nullptr) continue;
    bool has_self = has_self_in_sig(*fn->sig);
    transform_block(context, *fn->sig, *fn->block);
    // `has_default` is false for every impl method, which makes inferred_bounds return nothing:
    // `Self` is a known type here, and only `'velkan` is put on it.
    transform_sig(context, *fn->sig, has_self, false, not_send);
    fn->attrs.push_back(lint_suppress_with_body(state.arena()));
  }
}

}  // namespace

auto Context::lifetimes(const std::vector<syntax::Lifetime>& used) const
    -> std::vector<syntax::LifetimeParam*> {
  std::vector<syntax::LifetimeParam*> found;
  if (generics_ == nullptr) return found;
  // The outer loop runs over the declared parameters, so the result is in declaration order and
  // has each parameter once, however often it is used. Lifetimes that the item does not declare,
  // such as `'static`, match nothing.
  for (auto& pair : generics_->params.pairs) {
    auto* param = syntax::dyn_cast<syntax::LifetimeParam>(pair.value);
    if (param == nullptr) continue;
    for (const syntax::Lifetime& lifetime : used) {
      if (lifetime.name() == param->lifetime.name()) {
        found.push_back(param);
        break;
      }
    }
  }
  return found;
}

// Takes the pointer by reference so that a new clause is attached to its owner at once; callers
// can push to the result without storing it.
auto where_clause_or_default(syntax::WhereClause*& clause, syntax::Arena& arena)
    -> syntax::WhereClause& {
  // Without a `where` token: the printer writes one at the call site once
  // a predicate is there, and nothing while there is none.
  if (clause == nullptr) clause = arena.make<syntax::WhereClause>();
  return *clause;
}

auto positional_arg(size_t index, const syntax::Pat& pattern, syntax::Arena& arena)
    -> syntax::Ident {
  // The token model cannot join spans: the pattern's first token stands for
  // the whole pattern.
  TokenStream tokens;
  syntax::print(pattern, tokens);
  Span span = tokens.empty() ? Span::call_site() : tokens.entries()[0].span();
  // With mixed-site hygiene a local variable resolves where the macro is defined, so a user's own
  // variable called `__arg1` does not clash with it. The argument and its rebinding both get their
  // name here, and therefore the same hygiene.
  return syntax::Ident{Token::ident(syntax::numbered_name(arena, "__arg", index),
                                    span.with_mixed_site_hygiene())};
}

// Turns the signature into that of the plain method. It has to come after transform_block, and the
// steps inside depend on each other too: the span of `async` is read before the token is cleared,
// and the declared return type is copied before it is replaced.
void transform_sig(Context context, syntax::Signature& sig, bool has_self,
                   bool has_default, bool not_send) {
  syntax::Arena& arena = context.arena();

  // 1. `fn` takes the place, and the span, of `async`.
  sig.fn_kw.set_span(sig.async_kw.span());
  sig.async_kw = Token();

  // 2. The declared return, or `-> ()` at the call site.
  TokenStream ret_arrow;
  TokenStream ret_type;
  // The arrow and the type are kept as tokens of their own, since the new return type reuses the
  // arrow and places the declared type inside `Output = ...`.
  if (sig.output != nullptr) {
    syntax::print_token(sig.output->arrow[0], ret_arrow);
    syntax::print_token(sig.output->arrow[1], ret_arrow);
    syntax::print(*sig.output->ty, ret_type);
  } else {
    TokenBuilder(ret_arrow).push_punct("->");
    ret_type.push_group(Delimiter::Parenthesis, Span::call_site(), {});
  }

  // 3. Name the elided lifetimes of the arguments.
  CollectLifetimes lifetimes(arena);
  // Visiting the arguments fills two lists: `elided`, whose lifetimes must be declared on the
  // method, and `explicit_lifetimes`, which is matched against the enclosing item's parameters.
  for (auto& pair : sig.inputs.pairs) {
    if (auto* receiver = syntax::dyn_cast<syntax::Receiver>(pair.value)) {
      lifetimes.visit_receiver(*receiver);
    } else if (auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(pair.value)) {
      lifetimes.visit_type(typed->ty);
    }
  }

  // 4. and 5. Bound the method's own parameters and the enclosing item's
  // lifetimes that the arguments name.
  syntax::WhereClause& where = where_clause_or_default(sig.where_clause, arena);
  bound_own_params(arena, sig.generics, where);
  // For `impl<'a> T<'a> for S`, a method taking `x: &'a str` gets `'a: 'velkan`. Without it the
  // future could not hold the argument for the whole of `'velkan`. Parameters that no argument
  // names get no predicate.
  for (syntax::LifetimeParam* param : context.lifetimes(lifetimes.explicit_lifetimes)) {
    where.predicates.push(
        lifetime_predicate(arena, param->lifetime, param->lifetime.span(), false),
        comma());
  }

  // 6. Angle brackets: `<` at the name, `>` at the argument list.
  if (sig.generics == nullptr) sig.generics = arena.make<syntax::Generics>();
  syntax::Generics& generics = *sig.generics;
  // At least `'velkan` is declared below, so the brackets are needed even for a method that was
  // written without generics.
  if (!generics.lt.present()) {
    generics.lt = Token::punct('<', Spacing::Alone, sig.ident.span());
  }
  if (!generics.gt.present()) {
    generics.gt = Token::punct('>', Spacing::Alone, sig.paren_open.span());
  }

  // 7. and 8. Declare the named lifetimes, then `'velkan`.
  for (const syntax::Lifetime& lifetime : lifetimes.elided) {
    // Each of these lifetimes takes two entries, a parameter and a predicate saying that it
    // outlives `'velkan`; the predicate is what lets the returned future borrow from that
    // argument.
    auto* param = arena.make<syntax::LifetimeParam>();
    param->lifetime = lifetime;
    generics.params.push(param, comma());
    where.predicates.push(lifetime_predicate(arena, lifetime, lifetime.span(), false),
                          comma());
  }
  auto* velkan_param = arena.make<syntax::LifetimeParam>();
  velkan_param->lifetime = velkan_lifetime(Span::call_site());
  generics.params.push(velkan_param, comma());

  // 9. `Self` outlives the future too, with the bounds it needs.
  if (has_self) {
    where.predicates.push(
        self_predicate(arena, inferred_bounds(sig, context.supertraits(),
                                              has_default, not_send)),
        comma());
  }

  // 10. and 11.
  normalise_args(arena, sig);
  TokenStream output;
  output.append(ret_arrow.entries());
  TokenStream bounds;
  TokenBuilder b(bounds);
  // Under `?Send` the bounds are just `'velkan`. Otherwise `async fn f() -> u8` returns
  // `::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send +
  // 'velkan>>`. `Box` has no path in front and is looked up in the scope of the annotated item.
  if (!not_send) b.push_punct("::").push_ident("core").push_punct("::")
      .push_ident("marker").push_punct("::").push_ident("Send").push_punct("+");
  b.push_lifetime("velkan");
  syntax::quote(output, arena,
                "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + #bounds>>",
                {{"ret", ret_type}, {"bounds", bounds}});
  syntax::ReturnType* ret = read_back(output, context.state(), "return type",
                                      [](syntax::ParseStream& in) {
                                        syntax::ReturnType* out = nullptr;
                                        return syntax::parse_return_type(in, out) ? out : nullptr;
                                      });
  // When reading back fails, the old return type stays and the error is already in the state.
  if (ret != nullptr) sig.output = ret;
}

// Replaces the body's statements with a single `Box::pin(async move { ... })`. The signature is
// only read, and must still have its `async` token, its declared return type and its original
// patterns.
void transform_block(Context context, const syntax::Signature& sig,
                     syntax::Block& block) {
  syntax::Arena& arena = context.arena();

  // 1. and 2.
  TokenStream decls;
  bool has_receiver = rebind_args(arena, sig, decls);
  // Only the body is visited. The declarations were written as tokens beforehand and keep their
  // `self`, which `let __self = self;` depends on.
  if (has_receiver) ReplaceSelf().visit_block(block);

  // 3. The statements inside the async block.
  TokenStream inner;
  TokenBuilder b(inner);
  syntax::Type* declared = sig.output != nullptr ? sig.output->ty : nullptr;
  if (declared == nullptr) {
    b.append(decls);
    // With no declared return type, `let _: () = { ... };` makes the compiler check the body
    // against `()`, and the closing `;` leaves `()` as the value of the async block.
    b.push_ident("let").push_ident("_").push_punct(":");
    inner.push_group(Delimiter::Parenthesis, Span::call_site(), {});
    b.push_punct("=");
    print_braced(block, inner);
    b.push_punct(";");
  } else if (contains_associated_type_impl_trait(context, *declared)) {
    // The type is not written out in this branch; the body's last expression is directly the value
    // of the async block. Without arguments there is nothing to rebind, so the extra braces are
    // left out too.
    if (sig.inputs.empty()) {
      print_stmts(block, inner);
    } else {
      b.append(decls);
      print_braced(block, inner);
    }
  } else {
    TokenStream copied;
    // Works on a copy, because the `impl Trait` parts are about to be replaced by `_`, while
    // transform_sig still needs the declared type as it was written.
    syntax::print(*declared, copied);
    syntax::Type* ret = read_back(copied, context.state(), "return type",
                                  [](syntax::ParseStream& in) { return syntax::parse_type(in); });
    if (ret == nullptr) return;
    replace_impl_trait_with_infer(ret, arena);
    auto ret_tokens = [&](TokenStream& out) { syntax::print(*ret, out); };
    // The condition is never true at run time. It is there for type inference: the first `return`
    // the compiler meets in the async block has the declared type, so later `return` and `?`
    // expressions in the body are checked against it.
    syntax::quote(inner, arena,
                  "if let ::core::option::Option::Some(__ret) = "
                  "::core::option::Option::None::<#ret> {"
                  " #[allow(unreachable_code)] return __ret; }",
                  {{"ret", ret_tokens}});
    b.append(decls);
    b.push_ident("let").push_ident("__ret").push_punct(":").append(ret_tokens).push_punct("=");
    print_braced(block, inner);
    b.push_punct(";");
    // If the body ends in a `return` or a panic, the final `__ret` cannot be reached, and the
    // compiler would warn about code that the user did not write.
    allow_unreachable_code(b);
    b.push_ident("__ret");
  }

  // 4. and 5. `Box::pin(async move { ... })` at the span of `async` becomes
  // the body's one statement.
  Span s = sig.async_kw.span();
  // The wrapper tokens take the span of `async`, so a message about the future itself points at
  // that keyword, while tokens copied from the body keep their own spans.
  TokenStream future;
  TokenBuilder(future, s)
      .push_ident("Box").push_punct("::").push_ident("pin")
      .group(Delimiter::Parenthesis, [&](TokenBuilder& call) {
        call.push_ident("async").push_ident("move").group(
            Delimiter::Brace, [&](TokenBuilder& body) { body.append(inner); });
      });
  syntax::ParseState scratch(arena, context.state().options());
  syntax::ParseStream in(future.entries(), scratch, Span::call_site());
  syntax::StmtList stmts;
  if (!syntax::parse_stmts(in, stmts)) {
    context.state().fail(syntax::Error::at(
        Span::call_site(), "velkan: internal error: the rewritten body does not parse: " +
                               scratch.error().message()));
    return;
  }
  // Only the statements are exchanged; the block keeps its braces and inner attributes. The early
  // returns above leave the statements in place and an error in the state.
  block.stmts = std::move(stmts);
}

auto lint_suppress_with_body(syntax::Arena& arena) -> syntax::Attribute* {
  return lint_list(arena, {"elided_named_lifetimes", "clippy::async_yields_async",
                           "clippy::diverging_sub_expression", "clippy::let_unit_value",
                           "clippy::needless_arbitrary_self_type",
                           "clippy::no_effect_underscore_binding", "clippy::shadow_same",
                           "clippy::type_complexity", "clippy::type_repetition_in_bounds",
                           "clippy::used_underscore_binding"});
}

auto lint_suppress_without_body(syntax::Arena& arena) -> syntax::Attribute* {
  return lint_list(arena, {"elided_named_lifetimes", "clippy::type_complexity",
                           "clippy::type_repetition_in_bounds"});
}

auto contains_associated_type_impl_trait(Context context, syntax::Type& type) -> bool {
  // The kind has to be tested first, because the list dereferenced on the next line is supplied
  // for trait impls. In a trait definition no associated type is defined as `impl Trait`, so the
  // answer is no.
  if (context.kind() == Context::Kind::TraitDef) return false;
  AssociatedTypeImplTraits visitor(*context.impl_trait_assoc_types());
  // visit_type wants a slot that it could reassign. A local one is enough, since this visitor only
  // reads.
  syntax::Type* slot = &type;
  visitor.visit_type(slot);
  return visitor.result;
}

// The pointer is passed by reference because the type itself may be an `impl Trait`, in which case
// the caller's pointer has to become the `_` node.
void replace_impl_trait_with_infer(syntax::Type*& type, syntax::Arena& arena) {
  ReplaceImplTraitWithInfer(arena).visit_type(type);
}

// Changes the item in place and returns nothing: problems are recorded in `state`, which the
// caller has to consult before relying on the result.
void expand(Item& item, bool not_send, syntax::ParseState& state) {
  switch (item.kind()) {
    case Item::Kind::TraitDef: expand_trait(item.trait_def(), not_send, state); return;
    case Item::Kind::TraitImpl: expand_impl(item.trait_impl(), not_send, state); return;
  }
}

void print_item(const Item& item, TokenStream& out) {
  switch (item.kind()) {
    case Item::Kind::TraitDef: syntax::print(item.trait_def(), out); return;
    case Item::Kind::TraitImpl: syntax::print(item.trait_impl(), out); return;
  }
}

}  // namespace velkan
