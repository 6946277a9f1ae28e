// The rewriting of the annotated item: every `async fn` becomes a method
// returning `Pin<Box<dyn Future<Output = T> + Send + 'velkan>>`.
#pragma once

#include "parse.h"
#include "syntax/parse_stream.h"
#include "syntax/string_view.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"
#include "syntax/vector.h"

namespace velkan {

// The most levels of nesting that the rewriting adds around a method's
// statements (`Box::pin(async move { let __ret: T = { ... }; ... })`). The
// item is parsed with these levels already spent, so that a body the parse
// accepts still parses once rewritten, in the engine and after it.
inline constexpr int kLevelsAroundABody = 7;

// The names of an impl block's associated types written directly as
// `impl Trait` (`type Fut = impl Future<Output = ()>;`).
using ImplTraitAssocTypes = syntax::Vector<syntax::StringView>;

// What the rewritings may consult of the enclosing item. Holds references
// only; copied into every call. `state` is the invocation's parse state: its
// arena holds the item, and a generated fragment that fails to read back (a
// fault of the engine, never of the user) is recorded there.
class Context {
 public:
  enum class Kind { TraitDef, TraitImpl };

  [[nodiscard]] static auto trait_def(syntax::ParseState& state,
                                      syntax::Generics* generics,
                                      const syntax::BoundList& supertraits)
      -> Context {
    return Context(Kind::TraitDef, state, generics, &supertraits, nullptr);
  }
  [[nodiscard]] static auto trait_impl(
      syntax::ParseState& state, syntax::Generics* generics,
      const ImplTraitAssocTypes& impl_trait_assoc_types) -> Context {
    return Context(Kind::TraitImpl, state, generics, nullptr,
                   &impl_trait_assoc_types);
  }

  [[nodiscard]] auto kind() const -> Kind { return kind_; }
  [[nodiscard]] auto state() const -> syntax::ParseState& { return *state_; }
  [[nodiscard]] auto arena() const -> syntax::Arena& { return state_->arena(); }
  // Null for an item without generics.
  [[nodiscard]] auto generics() const -> syntax::Generics* { return generics_; }
  // TraitDef only (null otherwise).
  [[nodiscard]] auto supertraits() const -> const syntax::BoundList* {
    return supertraits_;
  }
  // TraitImpl only (null otherwise).
  [[nodiscard]] auto impl_trait_assoc_types() const
      -> const ImplTraitAssocTypes* {
    return impl_trait_assoc_types_;
  }

  // The lifetime parameters of the item, in declaration order, whose
  // lifetime is among `used` (by name); each keeps its own bounds.
  [[nodiscard]] auto lifetimes(const syntax::Vector<syntax::Lifetime>& used)
      const -> syntax::Vector<syntax::LifetimeParam*>;

 private:
  Context(Kind kind, syntax::ParseState& state, syntax::Generics* generics,
          const syntax::BoundList* supertraits,
          const ImplTraitAssocTypes* impl_trait_assoc_types)
      : kind_(kind),
        state_(&state),
        generics_(generics),
        supertraits_(supertraits),
        impl_trait_assoc_types_(impl_trait_assoc_types) {}

  Kind kind_;
  syntax::ParseState* state_;
  syntax::Generics* generics_;
  const syntax::BoundList* supertraits_;
  const ImplTraitAssocTypes* impl_trait_assoc_types_;
};

// Rewrites every `async fn` of the item in place and returns how many it
// rewrote. A generated fragment that does not read back is recorded in
// `state` (it never happens for input the parser accepted).
auto expand(Item& item, bool not_send, syntax::ParseState& state) -> size_t;

// Appends the item's tokens to `out`: a trait definition or an impl block,
// in source order.
void print_item(const Item& item, syntax::TokenStream& out);

// The optional where clause, created empty if absent, ready for predicates.
// A created clause prints as nothing while it is empty, and with `where` at
// the call site once it has predicates.
auto where_clause_or_default(syntax::WhereClause*& clause, syntax::Arena& arena)
    -> syntax::WhereClause&;

// Rewrites the signature of one `async fn` in place: no `async`, named
// argument lifetimes, `'velkan`, where-clause predicates, positional names
// for destructuring arguments, the boxed-future return type.
void transform_sig(Context context, syntax::Signature& sig, bool has_self,
                   bool has_default, bool not_send);

// `__argN` at the pattern's location, with mixed-site hygiene so that user
// code cannot name it.
[[nodiscard]] auto positional_arg(size_t index, const syntax::Pat& pattern,
                                  syntax::Arena& arena) -> syntax::Ident;

// Rewrites the body of one `async fn` into `Box::pin(async move { ... })`,
// reading the signature as the user wrote it.
void transform_block(Context context, const syntax::Signature& sig,
                     syntax::Block& block);

// `#[allow(...)]` of the lints the generated code may trip: the long form for
// methods with a body or in an impl block, the short one for trait methods
// without a body.
[[nodiscard]] auto lint_suppress_with_body(syntax::Arena& arena)
    -> syntax::Attribute*;
[[nodiscard]] auto lint_suppress_without_body(syntax::Arena& arena)
    -> syntax::Attribute*;

// Whether the type names `Self::X` for an associated type X of the impl
// block that is declared as `impl Trait`. Always false in a trait.
[[nodiscard]] auto contains_associated_type_impl_trait(Context context,
                                                       syntax::Type& type)
    -> bool;
// Replaces every `impl Trait` inside the type by `_`, at the `impl`'s span;
// new nodes come from `arena`.
void replace_impl_trait_with_infer(syntax::Type*& type, syntax::Arena& arena);

}  // namespace velkan
