// What a method does with its receiver: whether it mentions `self` or
// `Self`, which `mut` a pattern binds, and the renaming of `self` to
// `__self` in a body.
#pragma once

#include "syntax/token_stream.h"
#include "syntax/tree.h"
#include "syntax/visit.h"

namespace velkan {

// Whether the signature has a receiver or names the type `Self` anywhere
// (generics, arguments, return type, where clause).
[[nodiscard]] auto has_self_in_sig(syntax::Signature& sig) -> bool;
// Whether the body names `Self` (as a type, or as the first segment of an
// expression path), outside nested items and outside macros that contain
// `fn`.
[[nodiscard]] auto has_self_in_block(syntax::Block& block) -> bool;

// Token scans, at any depth of groups; literal text is never examined.
[[nodiscard]] auto has_self_in_token_stream(syntax::TokenSlice tokens) -> bool;
[[nodiscard]] auto contains_fn(syntax::TokenSlice tokens) -> bool;

// The `mut` keyword of the last `mut` binding of the pattern, in source
// order, or an Absent token when it binds nothing mutably.
[[nodiscard]] auto mut_pat(syntax::Pat& pat) -> syntax::Token;

// Renames an identifier `self` to `__self`, keeping its span. Returns whether
// it did.
auto prepend_underscore_to_self(syntax::Ident& ident) -> bool;

// Renames every use of `self` in a body to `__self`: in the parsed tree, and
// in the tokens of macros that do not contain `fn`. Nested items other than
// `macro_rules!` definitions and `select!`-style macros keep their own
// `self`; paths of two or more segments (`self::module::item`) are kept, in
// the tree and in macro tokens alike.
class ReplaceSelf : public syntax::VisitorMut {
 public:
  // Renames every identifier `self` in `tokens`, at any depth, except one
  // that starts a path (`self::x`). Returns whether one was renamed; the
  // tokens are untouched otherwise.
  auto visit_token_stream(syntax::TokenList& tokens) -> bool;

  void visit_ident(syntax::Ident& ident) override;
  void visit_path(syntax::Path& path) override;
  void visit_item(syntax::Item*& item) override;
  void visit_macro(syntax::Macro& mac) override;
};

}  // namespace velkan
