/*
 * Finds `self`, `Self` and `mut` in a method and renames its `self`. The queries each run a small
 * visitor over the tree and return what it noted; ReplaceSelf changes the tree it walks. Macro
 * arguments are raw tokens, not tree nodes, so both sides fall back on flat token scans there, and
 * both skip a macro whose tokens contain `fn`. A change to that rule has to be made in HasSelf and
 * ReplaceSelf alike.
 */
#include "receiver.h"

namespace velkan {

using syntax::Token;
using syntax::TokenKind;

namespace {

auto contains_ident(syntax::TokenSlice tokens, syntax::StringView word)
    -> bool {
  // Streams are flat, so one pass reaches every depth.
  for (const Token& token : tokens) {
    if (token.is_keyword(word)) return true;
  }
  return false;
}

// The identifier of a path's first segment, as written: the trait path's
// for `<T as Trait>::x`, the path's own otherwise.
auto first_segment(const syntax::QSelf* qself, const syntax::Path* path)
    -> const syntax::Ident* {
  if (qself != nullptr && qself->trait_path != nullptr)
    path = qself->trait_path;
  if (path == nullptr || path->segments.empty()) return nullptr;
  return &path->segments[0]->ident;
}

class HasSelf : public syntax::VisitorMut {
 public:
  // Set on a hit and not cleared again, so each query starts with a fresh visitor.
  bool found = false;

  void visit_receiver(syntax::Receiver&) override { found = true; }

  void visit_expr_path(syntax::ExprPath& node) override {
    // `Self::new` is caught here by its first segment; the walk then looks further inside the
    // node, for instance at the argument in `Vec::<Self>::new`.
    note_first_segment(node.qself, node.path);
    walk(*this, node);
  }
  void visit_pat_path(syntax::PatPath& node) override {
    note_first_segment(node.qself, node.path);
    walk(*this, node);
  }
  void visit_type_path(syntax::TypePath& node) override {
    note_first_segment(node.qself, node.path);
    walk(*this, node);
  }

  // Nested items have their own `Self`.
  void visit_item(syntax::Item*&) override {}

  // A macro holding `Self::LIMIT` counts as a use, but one that also holds `fn` does not, since a
  // `Self` in there may belong to an item the macro defines.
  void visit_macro(syntax::Macro& mac) override {
    if (contains_fn(mac.tokens)) return;
    if (has_self_in_token_stream(mac.tokens)) found = true;
  }

 private:
  void note_first_segment(const syntax::QSelf* qself,
                          const syntax::Path* path) {
    const syntax::Ident* ident = first_segment(qself, path);
    if (ident != nullptr && ident->is("Self")) found = true;
  }
};

class HasMutPat : public syntax::VisitorMut {
 public:
  Token mut_kw;

  void visit_pat_ident(syntax::PatIdent& node) override {
    if (node.mut_kw.present()) {
      // Later hits overwrite earlier ones: `(mut a, mut b)` leaves the keyword of `b`.
      mut_kw = node.mut_kw;
      return;
    }
    walk(*this, node);
  }
};

}  // namespace

auto has_self_in_sig(syntax::Signature& sig) -> bool {
  HasSelf visitor;
  visitor.visit_signature(sig);
  return visitor.found;
}

auto has_self_in_block(syntax::Block& block) -> bool {
  HasSelf visitor;
  visitor.visit_block(block);
  return visitor.found;
}

auto has_self_in_token_stream(syntax::TokenSlice tokens) -> bool {
  return contains_ident(tokens, "Self");
}

auto contains_fn(syntax::TokenSlice tokens) -> bool {
  return contains_ident(tokens, "fn");
}

auto mut_pat(syntax::Pat& pat) -> Token {
  HasMutPat visitor;
  // visit_pat takes a reference to a pointer, so it gets a local one. A visitor that replaced the
  // node would change only this local, which is fine for one that just reads.
  syntax::Pat* slot = &pat;
  visitor.visit_pat(slot);
  return visitor.mut_kw;
}

auto prepend_underscore_to_self(syntax::Ident& ident) -> bool {
  if (!ident.is("self")) return false;
  ident.token = Token::ident("__self", ident.span());
  return true;
}

auto ReplaceSelf::visit_token_stream(syntax::TokenList& tokens) -> bool {
  // Group entries keep their delimiters and spans in the flat stream, so
  // renaming in place is the same as rebuilding each group around its
  // renamed inner stream.
  // A `self` followed by `::` starts a module path (`self::helper()`), never
  // a use of the receiver, and is left alone.
  bool modified = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (token.kind() != TokenKind::Ident) continue;
    // The bound keeps both lookaheads inside the list, so a `self` among the last two entries
    // cannot start a path. The joint spacing tells `::` from two separate colons.
    bool starts_path = i + 2 < tokens.size() && tokens[i + 1].is_punct(':') &&
                       tokens[i + 1].spacing() == syntax::Spacing::Joint &&
                       tokens[i + 2].is_punct(':');
    if (starts_path) continue;
    syntax::Ident ident{token};
    if (prepend_underscore_to_self(ident)) {
      // `ident` holds a copy of the token, so the renamed one is written back to the list.
      token = ident.token;
      modified = true;
    }
  }
  return modified;
}

void ReplaceSelf::visit_ident(syntax::Ident& ident) {
  prepend_underscore_to_self(ident);
}

void ReplaceSelf::visit_path(syntax::Path& path) {
  // A lone `self` is the receiver, while in `self::limits::MAX` it names a module. Generic
  // arguments are visited in both cases, as this override does not call walk.
  if (path.segments.size() == 1) visit_ident(path.segments[0]->ident);
  for (auto& pair : path.segments.pairs) {
    if (pair.value->arguments != nullptr)
      visit_path_arguments(pair.value->arguments);
  }
}

void ReplaceSelf::visit_item(syntax::Item*& item) {
  auto* item_macro = syntax::dyn_cast<syntax::ItemMacro>(item);
  if (item_macro == nullptr || item_macro->mac == nullptr) return;
  const syntax::Path* path = item_macro->mac->path;
  if (path == nullptr || path->segments.empty()) return;
  bool is_macro_rules = !present(path->leading_colon) &&
                        path->segments.size() == 1 &&
                        path->segments[0]->ident.is("macro_rules");
  // Only the last segment counts, so `select!` and `futures::select!` both match, whereas
  // `macro_rules` must stand alone without a leading `::`.
  bool is_select =
      path->segments[path->segments.size() - 1]->ident.is("select");
  if (is_macro_rules || is_select) visit_macro(*item_macro->mac);
}

void ReplaceSelf::visit_macro(syntax::Macro& mac) {
  if (contains_fn(mac.tokens)) return;
  visit_token_stream(mac.tokens);
}

}  // namespace velkan
