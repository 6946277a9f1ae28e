// The driver: chooses the methods to rewrite and calls the rewritings in
// their fixed order; the item's context; printing the item.
#include "expand.h"
#include "expand/fragments.h"
#include "receiver.h"
#include "syntax/print.h"
#include "syntax/vector.h"
#include "verbatim.h"

namespace velkan {

using syntax::TokenStream;
using namespace fragments;

namespace {

// --------------------------------------------------------------- driver

auto is_async_fn(syntax::Item* item) -> syntax::ItemFn* {
  auto* fn = syntax::dyn_cast<syntax::ItemFn>(item);
  // Null tells both callers to skip the item, so a constant, an associated type or a plain `fn`
  // passes through unchanged.
  if (fn == nullptr || fn->sig == nullptr || !fn->sig->async_kw.present())
    return nullptr;
  return fn;
}

// The attributes every rewritten method gains, built once per item: nothing
// changes them once attached, so one node serves every method.
class MethodAttributes {
 public:
  explicit MethodAttributes(syntax::Arena& arena) : arena_(&arena) {}

  auto must_use() -> syntax::Attribute* {
    return once(must_use_, fragments::must_use);
  }
  auto lints_with_body() -> syntax::Attribute* {
    return once(with_body_, lint_suppress_with_body);
  }
  auto lints_without_body() -> syntax::Attribute* {
    return once(without_body_, lint_suppress_without_body);
  }

 private:
  // The slot is taken by reference, so the first call fills the field itself and later calls
  // return the same node. An attribute that no method of the item asks for is not built at all.
  auto once(syntax::Attribute*& slot,
            syntax::Attribute* (*make)(syntax::Arena&)) -> syntax::Attribute* {
    if (slot == nullptr) slot = make(*arena_);
    return slot;
  }

  syntax::Arena* arena_;
  syntax::Attribute* must_use_ = nullptr;
  syntax::Attribute* with_body_ = nullptr;
  syntax::Attribute* without_body_ = nullptr;
};

// Rewrites the trait's `async fn` methods in place, with or without a default body. Faults go to
// `state` and do not stop the loop, so the returned count is the number of methods taken up, not a
// sign of success.
auto expand_trait(syntax::ItemTrait& trait, bool not_send,
                  syntax::ParseState& state) -> size_t {
  syntax::Arena& arena = state.arena();
  MethodAttributes attributes(arena);
  Context context =
      Context::trait_def(state, trait.generics, trait.supertraits);
  size_t rewritten = 0;
  for (syntax::Item* item : trait.items) {
    syntax::ItemFn* fn = is_async_fn(item);
    if (fn == nullptr) continue;
    ++rewritten;
    bool has_self = has_self_in_sig(*fn->sig);
    fn->attrs.push_back(arena, attributes.must_use());
    bool has_default = fn->block != nullptr;
    if (has_default) {
      // Asked before transform_block, which renames `self` in the body to `__self`. A default body
      // may use `self` in ways the signature alone does not show, so both are consulted.
      has_self = has_self || has_self_in_block(*fn->block);
      // Must come before transform_sig: the body is built from the argument patterns, the declared
      // return type and the span of `async`, all of which transform_sig rewrites.
      transform_block(context, *fn->sig, *fn->block);
      fn->attrs.push_back(arena, attributes.lints_with_body());
    } else {
      fn->attrs.push_back(arena, attributes.lints_without_body());
    }
    transform_sig(context, *fn->sig, has_self, has_default, not_send);
  }
  return rewritten;
}

// A method of the impl block that the parser kept as raw tokens: rewritten
// when it parses as a bodiless `async fn`, left exactly as it was otherwise.
auto expand_verbatim_fn(Context context, syntax::ItemVerbatim& item,
                        bool not_send, MethodAttributes& attributes) -> bool {
  // A failed parse is recorded in `scratch` and dropped with it, so raw tokens that are not such a
  // method raise no error for the invocation. The arena is the shared one, because the nodes
  // parsed here go through the same rewriting as the others.
  syntax::ParseState scratch(context.arena(), context.state().options());
  syntax::Optional<VerbatimFn> fn;
  // Nodes copy the tokens they hold, so the item's own tokens are parsed in
  // place and stay as they are unless the method is rewritten.
  auto* parsed =
      syntax::parse_whole(item.tokens, scratch, [&](syntax::ParseStream& in) {
        // `fn` is declared outside the lambda because the returned pointer refers into it and must
        // stay valid after the lambda ends.
        fn = VerbatimFn::parse(in);
        return fn ? &*fn : nullptr;
      });
  // The null test comes first: `fn` may be empty when the parse failed, and must not be
  // dereferenced then.
  if (parsed == nullptr || !fn->sig->async_kw.present()) return false;
  bool has_self = has_self_in_sig(*fn->sig);
  // There is no block here, so only the signature is rewritten. The attribute is still the long
  // lint list, which goes to every rewritten method of an impl block.
  transform_sig(context, *fn->sig, has_self, false, not_send);
  fn->attrs.push_back(context.arena(), attributes.lints_with_body());
  TokenStream out;
  fn->to_tokens(out);
  // The item stays an ItemVerbatim: the rewritten method is printed back to tokens that replace
  // the old ones.
  item.tokens.assign(context.arena(), out.entries());
  return true;
}

auto expand_impl(syntax::ItemImpl& impl, bool not_send,
                 syntax::ParseState& state) -> size_t {
  // Collected in a pass of its own, since a method may stand before the `type` it names. It must
  // outlive `context`, which keeps only a pointer to it. Only a direct `type Fut = impl
  // Future<Output = ()>;` counts; `type Fut = Box<impl Future>;` is not listed.
  ImplTraitAssocTypes impl_trait_assoc_types;
  for (syntax::Item* item : impl.items) {
    auto* type = syntax::dyn_cast<syntax::ItemType>(item);
    if (type != nullptr && syntax::isa<syntax::TypeImplTrait>(type->ty)) {
      impl_trait_assoc_types.push_back(type->ident.text());
    }
  }
  Context context =
      Context::trait_impl(state, impl.generics, impl_trait_assoc_types);
  MethodAttributes attributes(state.arena());
  size_t rewritten = 0;
  for (syntax::Item* item : impl.items) {
    if (auto* verbatim = syntax::dyn_cast<syntax::ItemVerbatim>(item)) {
      // The bool adds 1 for a rewritten method and 0 for tokens left alone.
      rewritten += expand_verbatim_fn(context, *verbatim, not_send, attributes);
      continue;
    }
    syntax::ItemFn* fn = is_async_fn(item);
    // A parsed `async fn` without a block is neither rewritten nor counted here; the bodiless form
    // is handled only when it arrives as raw tokens.
    if (fn == nullptr || fn->block == nullptr) continue;
    ++rewritten;
    bool has_self = has_self_in_sig(*fn->sig);
    transform_block(context, *fn->sig, *fn->block);
    // `has_default` is false even though the method has a body: the flag stands for a trait
    // method's default body, and an impl block has none.
    transform_sig(context, *fn->sig, has_self, false, not_send);
    fn->attrs.push_back(state.arena(), attributes.lints_with_body());
  }
  return rewritten;
}

}  // namespace

auto Context::lifetimes(const syntax::Vector<syntax::Lifetime>& used) const
    -> syntax::Vector<syntax::LifetimeParam*> {
  syntax::Vector<syntax::LifetimeParam*> found;
  if (generics_ == nullptr) return found;
  // Walking the parameters on the outside gives declaration order whatever the order of `used`.
  // For `<'a, 'b, T>` and `used` holding `'b, 'a, 'b`, the result is `'a, 'b`. The pointers are to
  // the item's own parameters, not to copies.
  for (auto& pair : generics_->params.pairs) {
    auto* param = syntax::dyn_cast<syntax::LifetimeParam>(pair.value);
    if (param == nullptr) continue;
    for (const syntax::Lifetime& lifetime : used) {
      if (lifetime.name() == param->lifetime.name()) {
        found.push_back(param);
        // Stops at the first match, so a lifetime used several times is listed once.
        break;
      }
    }
  }
  return found;
}

auto expand(Item& item, bool not_send, syntax::ParseState& state) -> size_t {
  switch (item.kind()) {
    case Item::Kind::TraitDef:
      return expand_trait(item.trait_def(), not_send, state);
    case Item::Kind::TraitImpl:
      return expand_impl(item.trait_impl(), not_send, state);
  }
  return 0;
}

void print_item(const Item& item, TokenStream& out) {
  switch (item.kind()) {
    case Item::Kind::TraitDef:
      syntax::print(item.trait_def(), out);
      return;
    case Item::Kind::TraitImpl:
      syntax::print(item.trait_impl(), out);
      return;
  }
}

}  // namespace velkan
