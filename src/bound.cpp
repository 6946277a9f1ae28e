/*
 * Chooses which of `Send` and `Sync` a generated predicate has to put on `Self`. inferred_bounds
 * takes candidates from how the first argument is written, then drops those that has_bound finds
 * in the supertrait list. Both steps compare identifiers as written and resolve no names, so an
 * alias of `Arc` or of a marker trait is not seen through. An empty result means that no marker
 * bound is to be added.
 */
#include "bound.h"

#include "syntax/quote.h"

namespace velkan {

void InferredBound::to_tokens(syntax::TokenStream& out) const {
  syntax::TokenBuilder(out)
      .push_punct("::")
      .push_ident("core")
      .push_punct("::")
      .push_ident("marker")
      .push_punct("::")
      .push_ident(as_str());
}

namespace {

auto names_bound(const syntax::Path& path, InferredBound bound) -> bool {
  const auto& segments = path.segments;
  // A lone segment counts only when it is bare: `Send` matches, `::Send` and `Send<T>` do not.
  if (segments.size() == 1) {
    return !present(path.leading_colon) && segments[0]->arguments == nullptr &&
           bound.matches(segments[0]->ident);
  }
  if (segments.size() == 3) {
    const syntax::Ident& root = segments[0]->ident;
    return (root.is("std") || root.is("core")) &&
           segments[1]->ident.is("marker") && bound.matches(segments[2]->ident);
  }
  return false;
}

// The candidates for a receiver's type as written after `self:`.
auto candidates_for(const syntax::Type& type) -> InferredBounds {
  if (const auto* reference = syntax::dyn_cast<syntax::TypeReference>(&type)) {
    // The future holds the receiver: `&T` is `Send` when `T` is `Sync`, while `&mut T` is `Send`
    // when `T` is `Send`.
    if (!reference->mut_kw.present()) return {InferredBound::Sync};
    return {InferredBound::Send};
  }
  const auto* path = syntax::dyn_cast<syntax::TypePath>(&type);
  if (path == nullptr || path->path == nullptr ||
      path->path->segments.empty()) {
    return {InferredBound::Send};
  }
  const auto& segments = path->path->segments;
  const syntax::PathSegment& last = *segments[segments.size() - 1];
  const auto* args =
      syntax::dyn_cast<syntax::AngleBracketedArgs>(last.arguments);
  // Only the last segment's name is compared, so `std::sync::Arc<Self>` and `Arc<Self>` both pass;
  // `Arc<Self, A>` has two arguments and gets `Send` alone.
  if (!last.ident.is("Arc") || args == nullptr || args->args.size() != 1) {
    return {InferredBound::Send};
  }
  const auto* arg = syntax::dyn_cast<syntax::GenericArgType>(args->args[0]);
  const auto* inner =
      arg == nullptr ? nullptr : syntax::dyn_cast<syntax::TypePath>(arg->ty);
  bool is_bare_self = inner != nullptr && inner->qself == nullptr &&
                      inner->path != nullptr &&
                      !present(inner->path->leading_colon) &&
                      inner->path->segments.size() == 1 &&
                      inner->path->segments[0]->arguments == nullptr &&
                      inner->path->segments[0]->ident.is("Self");
  // `Arc<T>` is `Send` only when `T` is both `Send` and `Sync`.
  if (is_bare_self) return {InferredBound::Sync, InferredBound::Send};
  return {InferredBound::Send};
}

auto candidates_for(const syntax::Signature& sig) -> InferredBounds {
  const auto* receiver =
      sig.inputs.empty() ? nullptr
                         : syntax::dyn_cast<syntax::Receiver>(sig.inputs[0]);
  if (receiver == nullptr) return {InferredBound::Send};
  if (receiver->ty != nullptr) return candidates_for(*receiver->ty);
  // The shorthand forms: `&self` is `&Self`, `&mut self` is `&mut Self`,
  // `self` is `Self`.
  if (receiver->and_token.present() && !receiver->mut_kw.present()) {
    return {InferredBound::Sync};
  }
  return {InferredBound::Send};
}

}  // namespace

auto inferred_bounds(const syntax::Signature& sig,
                     const syntax::BoundList* supertraits, bool has_default,
                     bool not_send) -> InferredBounds {
  if (not_send || supertraits == nullptr || !has_default) return {};
  InferredBounds kept;
  // For `trait T: Sync`, a default `&self` method has the one candidate `Sync`; it is listed
  // already, so the result is empty.
  for (InferredBound candidate : candidates_for(sig)) {
    if (!has_bound(*supertraits, candidate)) kept.push(candidate);
  }
  return kept;
}

auto has_bound(const syntax::BoundList& supertraits, InferredBound bound)
    -> bool {
  for (const auto& pair : supertraits.pairs) {
    const auto* trait = syntax::dyn_cast<syntax::TraitBound>(pair.value);
    if (trait != nullptr && trait->path != nullptr &&
        names_bound(*trait->path, bound)) {
      return true;
    }
  }
  return false;
}

}  // namespace velkan
