// What the body rewriting asks of the declared return type: whether it names
// an `impl Trait` associated type, and the type with `impl Trait` as `_`.
#include "expand.h"
#include "syntax/visit.h"

namespace velkan {

using syntax::Token;

namespace {

// Looks for `Self::Name`, with Name among the given names, at any depth of a type; `result` is set
// on a match and not cleared again.
class AssociatedTypeImplTraits : public syntax::VisitorMut {
 public:
  explicit AssociatedTypeImplTraits(const ImplTraitAssocTypes& names)
      : names_(names) {}
  bool result = false;

  void visit_type_path(syntax::TypePath& node) override {
    const syntax::Path* path = node.path;
    // Exactly two segments and no qualified self: `Self::Fut` can match, `Self::Fut::Out` and `<T
    // as Tr>::Fut` cannot.
    if (node.qself == nullptr && path != nullptr &&
        path->segments.size() == 2 && path->segments[0]->ident.is("Self")) {
      syntax::StringView name = path->segments[1]->ident.text();
      for (syntax::StringView assoc : names_) {
        if (assoc == name) result = true;
      }
    }
    // Goes on into generic arguments, so the `Self::Fut` in `Vec<Self::Fut>` is found too.
    walk(*this, node);
  }

 private:
  const ImplTraitAssocTypes& names_;
};

class ReplaceImplTraitWithInfer : public syntax::VisitorMut {
 public:
  explicit ReplaceImplTraitWithInfer(syntax::Arena& arena) : arena_(arena) {}

  void visit_type(syntax::Type*& slot) override {
    if (auto* impl = syntax::dyn_cast<syntax::TypeImplTrait>(slot)) {
      auto* infer = arena_.make<syntax::TypeInfer>();
      // The `_` takes the span of the `impl` keyword it replaces.
      infer->underscore = Token::ident("_", impl->impl_kw.span());
      slot = infer;
    }
    // Visits what the slot holds now: after a replacement that is `_`, so the bounds of the `impl
    // Trait` are not walked.
    syntax::visit_node(*this, *slot);
  }

 private:
  syntax::Arena& arena_;
};

}  // namespace

auto contains_associated_type_impl_trait(Context context, syntax::Type& type)
    -> bool {
  if (context.kind() == Context::Kind::TraitDef) return false;
  AssociatedTypeImplTraits visitor(*context.impl_trait_assoc_types());
  syntax::Type* slot = &type;
  visitor.visit_type(slot);
  return visitor.result;
}

// `type` is the caller's own pointer, so an outermost `impl Trait` is replaced as well.
void replace_impl_trait_with_infer(syntax::Type*& type, syntax::Arena& arena) {
  ReplaceImplTraitWithInfer(arena).visit_type(type);
}

}  // namespace velkan
