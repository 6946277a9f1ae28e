#include "fragment_groups.h"

#include "syntax/parse.h"
#include "syntax/visit.h"

namespace velkan {

using syntax::Delimiter;
using syntax::Token;
using syntax::TokenKind;

namespace {

void set_delimiter(Token& open, Token& close, Delimiter delimiter) {
  uint32_t inner_size = open.inner_size();
  open = Token::open(delimiter, open.span(), open.open_span());
  open.set_inner_size(inner_size);
  close = Token::close(delimiter, close.span());
}

void parenthesize(Token& open, Token& close) {
  set_delimiter(open, close, Delimiter::Parenthesis);
}

// The expression inside any number of invisible groups.
auto unwrap(const syntax::Expr* expr) -> const syntax::Expr* {
  while (const auto* group = syntax::dyn_cast<syntax::ExprGroup>(expr)) {
    expr = group->expr;
  }
  return expr;
}

// An operand that binds at least as tightly as any operator next to it:
// its bare tokens read the same wherever it stands.
auto is_primary(const syntax::Expr* expr) -> bool {
  switch (unwrap(expr)->kind) {
    case syntax::NodeKind::ExprLit:
    case syntax::NodeKind::ExprPath:
    case syntax::NodeKind::ExprCall:
    case syntax::NodeKind::ExprMethodCall:
    case syntax::NodeKind::ExprField:
    case syntax::NodeKind::ExprIndex:
    case syntax::NodeKind::ExprTry:
    case syntax::NodeKind::ExprAwait:
    case syntax::NodeKind::ExprParen:
    case syntax::NodeKind::ExprTuple:
    case syntax::NodeKind::ExprArray:
    case syntax::NodeKind::ExprRepeat:
    case syntax::NodeKind::ExprMacro:
    case syntax::NodeKind::ExprInfer:
      return true;
    default:
      return false;
  }
}

// An expression that ends a statement or a `match` arm without `;` or `,`.
auto is_block_like(const syntax::Expr* expr) -> bool {
  switch (unwrap(expr)->kind) {
    case syntax::NodeKind::ExprIf:
    case syntax::NodeKind::ExprMatch:
    case syntax::NodeKind::ExprBlock:
    case syntax::NodeKind::ExprUnsafe:
    case syntax::NodeKind::ExprWhile:
    case syntax::NodeKind::ExprLoop:
    case syntax::NodeKind::ExprForLoop:
    case syntax::NodeKind::ExprTryBlock:
    case syntax::NodeKind::ExprConst:
      return true;
    default:
      return false;
  }
}

// Undoes the parentheses of an expression fragment standing where an
// invisible group reads the same as its tokens, and where parentheses would
// change what the tokens mean.
void keep_invisible(syntax::Expr* expr) {
  auto* group = syntax::dyn_cast<syntax::ExprGroup>(expr);
  if (group != nullptr && group->group_open.present()) {
    set_delimiter(group->group_open, group->group_close, Delimiter::None);
  }
}

// A type of several bounds, `dyn A + B` or `impl A + B`.
auto has_several_bounds(const syntax::Type* ty) -> bool {
  while (const auto* group = syntax::dyn_cast<syntax::TypeGroup>(ty)) {
    ty = group->elem;
  }
  if (const auto* object = syntax::dyn_cast<syntax::TypeTraitObject>(ty)) {
    return object->bounds.size() > 1;
  }
  if (const auto* impl = syntax::dyn_cast<syntax::TypeImplTrait>(ty)) {
    return impl->bounds.size() > 1;
  }
  return false;
}

// Where a type takes a single bound (behind `&`, `*`, after the `->` of a
// function type), a fragment holding several stays one type.
void keep_one_type(syntax::Type* ty) {
  auto* group = syntax::dyn_cast<syntax::TypeGroup>(ty);
  if (group != nullptr && has_several_bounds(group->elem)) {
    parenthesize(group->group_open, group->group_close);
  }
}

auto contains_renamed_self(syntax::TokenSlice tokens) -> bool {
  for (const Token& token : tokens) {
    if (token.is_keyword("__self")) return true;
  }
  return false;
}

class KeepFragmentsWhole : public syntax::VisitorMut {
 public:
  explicit KeepFragmentsWhole(syntax::ParseState& state) : state_(state) {}

  void visit_expr_group(syntax::ExprGroup& node) override {
    walk(*this, node);
    if (!is_primary(node.expr)) parenthesize(node.group_open, node.group_close);
  }

  // A const generic argument takes a block, a literal or a path, never a
  // parenthesized expression.
  void visit_generic_arg_const(syntax::GenericArgConst& node) override {
    walk(*this, node);
    keep_invisible(node.expr);
  }
  void visit_generic_arg_assoc_const(
      syntax::GenericArgAssocConst& node) override {
    walk(*this, node);
    keep_invisible(node.expr);
  }
  // A block-like statement or arm body needs no `;` or `,` after it; in
  // parentheses it would.
  void visit_stmt_expr(syntax::StmtExpr& node) override {
    walk(*this, node);
    if (is_block_like(node.expr)) keep_invisible(node.expr);
  }
  void visit_arm(syntax::Arm& node) override {
    walk(*this, node);
    if (is_block_like(node.body)) keep_invisible(node.body);
  }
  // Range bounds and literals of patterns cannot be parenthesized, and an
  // invisible group around a whole pattern reads as its tokens.
  void visit_pat(syntax::Pat*&) override {}

  void visit_type_reference(syntax::TypeReference& node) override {
    walk(*this, node);
    keep_one_type(node.elem);
  }
  void visit_type_ptr(syntax::TypePtr& node) override {
    walk(*this, node);
    keep_one_type(node.elem);
  }
  void visit_type_bare_fn(syntax::TypeBareFn& node) override {
    walk(*this, node);
    if (node.output != nullptr) keep_one_type(node.output->ty);
  }
  void visit_parenthesized_args(syntax::ParenthesizedArgs& node) override {
    walk(*this, node);
    if (node.output != nullptr) keep_one_type(node.output->ty);
  }

  // The tokens of a macro invocation are rebuilt when the receiver was
  // renamed in them. What the macro makes of a fragment is unknown; a
  // group holding an operator expression that could be neither a type nor
  // a pattern is an expression fragment, and takes parentheses. Inner
  // groups come first, so that an outer group is judged by what it finally
  // holds.
  void visit_macro(syntax::Macro& mac) override {
    if (!contains_renamed_self(mac.tokens)) return;
    for (size_t i = mac.tokens.size(); i-- > 0;) {
      Token& open = mac.tokens[i];
      if (!open.is_open(Delimiter::None)) continue;
      syntax::TokenSlice inner(&open + 1, open.inner_size());
      if (holds_operator_expr(inner)) {
        parenthesize(open, mac.tokens[i + 1 + open.inner_size()]);
      }
    }
  }

 private:
  // Reads the tokens as each production; the scratch state starts halfway
  // to the depth limit, as this parse runs below the walk of the item.
  template <class Step>
  auto reads_as(syntax::TokenSlice tokens, Step step) {
    syntax::ParseState scratch(state_.arena(), state_.options());
    scratch.depth = syntax::ParseState::kMaxDepth / 2;
    return syntax::parse_whole(tokens, scratch, step);
  }

  auto holds_operator_expr(syntax::TokenSlice tokens) -> bool {
    if (tokens.empty()) return false;
    const syntax::Expr* expr = reads_as(tokens, syntax::parse_expr);
    if (expr == nullptr || is_primary(expr) ||
        syntax::isa<syntax::ExprReference>(unwrap(expr))) {
      return false;
    }
    return reads_as(tokens, syntax::parse_pat) == nullptr;
  }

  syntax::ParseState& state_;
};

}  // namespace

void keep_fragments_whole(syntax::ItemTrait& item, syntax::ParseState& state) {
  KeepFragmentsWhole(state).visit_item_trait(item);
}

void keep_fragments_whole(syntax::ItemImpl& item, syntax::ParseState& state) {
  KeepFragmentsWhole(state).visit_item_impl(item);
}

}  // namespace velkan
