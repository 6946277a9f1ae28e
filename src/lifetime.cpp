/*
 * Rewrites lifetimes in parsed argument types, in place. One visitor fills empty reference slots
 * and replaces `'_`; whatever it creates goes through next_lifetime, which numbers by the size of
 * `elided`. The other puts `'velkan` into `impl Trait` types. It parenthesizes a type before
 * walking on, so that the walk still reaches the `impl Trait` inside its new parentheses. New
 * tokens take the span of a token already at that place.
 */
#include "lifetime.h"

#include "syntax/quote.h"

namespace velkan {

using syntax::Spacing;
using syntax::Span;
using syntax::Token;

auto make_lifetime(syntax::StringView name, Span span) -> syntax::Lifetime {
  return syntax::Lifetime{Token::punct('\'', Spacing::Joint, span),
                          syntax::Ident{Token::ident(name, span)}};
}

// The number is the size of `elided` before the push: with two lifetimes recorded, the next is
// `'life2`. Removing entries between calls would hand out a name twice.
auto CollectLifetimes::next_lifetime(Span span) -> syntax::Lifetime {
  syntax::Lifetime lifetime =
      make_lifetime(syntax::numbered_name(arena_, "life", elided.size()), span);
  elided.push_back(lifetime);
  return lifetime;
}

void CollectLifetimes::visit_opt_lifetime(const Token& ampersand,
                                          syntax::Lifetime& slot) {
  if (!slot.present()) {
    slot = next_lifetime(ampersand.span());
    return;
  }
  visit_lifetime(slot);
}

void CollectLifetimes::visit_lifetime(syntax::Lifetime& lifetime) {
  if (lifetime.ident.is("_")) {
    // The token model cannot join the two tokens' spans; the apostrophe's
    // stands for the lifetime.
    lifetime = next_lifetime(lifetime.span());
    return;
  }
  explicit_lifetimes.push_back(lifetime);
}

void CollectLifetimes::visit_receiver(syntax::Receiver& receiver) {
  if (receiver.and_token.present()) {
    visit_opt_lifetime(receiver.and_token, receiver.lifetime);
    return;
  }
  if (receiver.ty != nullptr) visit_type(receiver.ty);
}

// The outer reference is numbered before its element: `& &T` becomes `&'life0 &'life1 T`.
void CollectLifetimes::visit_type_reference(syntax::TypeReference& reference) {
  visit_opt_lifetime(reference.and_token, reference.lifetime);
  if (reference.elem != nullptr) visit_type(reference.elem);
}

void parenthesize_impl_trait(syntax::Type*& slot, Span span,
                             syntax::Arena& arena) {
  if (!syntax::isa<syntax::TypeImplTrait>(slot)) return;
  auto* paren = arena.make<syntax::TypeParen>();
  paren->paren_open = Token::open(syntax::Delimiter::Parenthesis, span, span);
  // The old node must be saved before `slot` is overwritten: `slot` refers to the caller's own
  // pointer, and in the other order the parentheses would contain themselves.
  paren->elem = slot;
  paren->paren_close = Token::close(syntax::Delimiter::Parenthesis, span);
  slot = paren;
}

void AddLifetimeToImplTrait::visit_type_impl_trait(
    syntax::TypeImplTrait& node) {
  Span span = node.impl_kw.span();
  auto* bound = arena_.make<syntax::LifetimeBound>();
  bound->lifetime = make_lifetime("velkan", span);
  // `impl Sized` becomes `impl 'velkan + Sized`; with no bound to follow, the new one gets an
  // empty token in place of the `+`.
  Token plus =
      node.bounds.empty() ? Token() : Token::punct('+', Spacing::Alone, span);
  node.bounds.pairs.insert(arena_, node.bounds.pairs.begin(), {bound, plus});
  walk(*this, node);
}

void AddLifetimeToImplTrait::visit_type_reference(syntax::TypeReference& node) {
  parenthesize_impl_trait(node.elem, node.and_token.span(), arena_);
  walk(*this, node);
}

void AddLifetimeToImplTrait::visit_type_ptr(syntax::TypePtr& node) {
  parenthesize_impl_trait(node.elem, node.star.span(), arena_);
  walk(*this, node);
}

namespace {

// The type after the `->` of a fn pointer or of `Fn(..)` takes one bound.
void parenthesize_impl_output(syntax::ReturnType* output,
                              syntax::Arena& arena) {
  if (output == nullptr) return;
  parenthesize_impl_trait(output->ty, output->arrow[0].span(), arena);
}

}  // namespace

void AddLifetimeToImplTrait::visit_type_bare_fn(syntax::TypeBareFn& node) {
  parenthesize_impl_output(node.output, arena_);
  walk(*this, node);
}

void AddLifetimeToImplTrait::visit_parenthesized_args(
    syntax::ParenthesizedArgs& node) {
  parenthesize_impl_output(node.output, arena_);
  walk(*this, node);
}

}  // namespace velkan
