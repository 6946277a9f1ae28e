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

auto is_arithmetic(const Token& token) -> bool {
  for (char ch : syntax::StringView("*/%+-^")) {
    if (token.is_punct(ch)) return true;
  }
  return false;
}

// An identifier, a literal or a group: the end of an operand.
auto ends_operand(const Token& token) -> bool {
  return token.kind() == TokenKind::Ident ||
         token.kind() == TokenKind::Literal || token.kind() == TokenKind::Close;
}

// Whether the tokens around the group at [open, close] of a flat stream make
// it an operand, which neither a type nor a pattern can be: a method call,
// a field, `?` or `as` after it, an arithmetic operator or `!` next to it,
// or a `&` after an operand before it.
auto stands_as_operand(syntax::TokenSlice tokens, size_t open, size_t close)
    -> bool {
  if (open > 0) {
    const Token& before = tokens[open - 1];
    if (is_arithmetic(before) || before.is_punct('!')) return true;
    if (before.is_punct('&') && open > 1 && ends_operand(tokens[open - 2])) {
      return true;
    }
  }
  if (close + 1 >= tokens.size()) return false;
  const Token& after = tokens[close + 1];
  return (after.is_punct('.') && after.spacing() == syntax::Spacing::Alone) ||
         after.is_punct('?') || after.is_keyword("as") || is_arithmetic(after);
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

  // `x as $t < y` and `x as $t << y` read `$t<` as the start of generic
  // arguments once the group is gone: the cast takes parentheses.
  void visit_expr_binary(syntax::ExprBinary& node) override {
    walk(*this, node);
    bool less = node.op[0].is_punct('<') && !node.op[1].present();
    bool shift = node.op[1].is_punct('<') && !node.op[2].present();
    auto* cast = syntax::dyn_cast<syntax::ExprCast>(node.left);
    if (!(less || shift) || cast == nullptr) return;
    auto* group = syntax::dyn_cast<syntax::TypeGroup>(cast->ty);
    if (group == nullptr) return;
    auto* paren = state_.make<syntax::ExprParen>();
    syntax::Span span = group->group_open.span();
    paren->paren_open = Token::open(Delimiter::Parenthesis, span, span);
    paren->expr = cast;
    paren->paren_close =
        Token::close(Delimiter::Parenthesis, group->group_close.span());
    node.left = paren;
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
  // group holding an operator expression is taken for an expression
  // fragment, and takes parentheses, when the tokens around it make it an
  // operand or when it could be neither a type nor a pattern (those would
  // draw unused_parens). Inner groups come first, so that an outer group
  // is judged by what it finally holds.
  void visit_macro(syntax::Macro& mac) override {
    if (!contains_renamed_self(mac.tokens)) return;
    syntax::TokenSlice tokens(mac.tokens.data(), mac.tokens.size());
    for (size_t i = tokens.size(); i-- > 0;) {
      Token& open = mac.tokens[i];
      if (!open.is_open(Delimiter::None)) continue;
      size_t close = i + 1 + open.inner_size();
      syntax::TokenSlice inner(&open + 1, open.inner_size());
      if (holds_operator_expr(inner, stands_as_operand(tokens, i, close))) {
        parenthesize(open, mac.tokens[close]);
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

  auto holds_operator_expr(syntax::TokenSlice tokens, bool operand) -> bool {
    if (tokens.empty()) return false;
    const syntax::Expr* expr = reads_as(tokens, syntax::parse_expr);
    if (expr == nullptr || is_primary(expr)) return false;
    if (operand) return true;
    return !syntax::isa<syntax::ExprReference>(unwrap(expr)) &&
           reads_as(tokens, syntax::parse_pat) == nullptr;
  }

  syntax::ParseState& state_;
};

}  // namespace

void keep_fragments_whole(Item& item, syntax::TokenSlice tokens,
                          syntax::ParseState& state) {
  bool has_group = false;
  for (const Token& token : tokens) {
    if (token.is_open(Delimiter::None)) {
      has_group = true;
      break;
    }
  }
  if (!has_group) return;
  KeepFragmentsWhole visitor(state);
  switch (item.kind()) {
    case Item::Kind::TraitDef:
      visitor.visit_item_trait(item.trait_def());
      return;
    case Item::Kind::TraitImpl:
      visitor.visit_item_impl(item.trait_impl());
      return;
  }
}

}  // namespace velkan
