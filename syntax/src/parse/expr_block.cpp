// Block-like expressions: blocks (plain, labeled, `unsafe`, `const`,
// `async`/`gen`, `try`), `if` chains, loops and `match`; and the two
// classifications statements need (block-like, ends with a brace).
#include "expr_parts.h"

namespace syntax {

namespace exprs {

namespace {

// The condition of `if` and `while`: no struct literal, `let` allowed.
auto parse_condition(ParseStream& in) -> Expr* {
  return parse_expr_prec(in, Prec::Lowest, kNoStruct | kAllowLet);
}

auto parse_arm(ParseStream& in) -> Arm* {
  auto* arm = in.make<Arm>();
  if (peek_outer_attr(in) && !parse_outer_attrs(in, arm->attrs)) {
    return nullptr;
  }
  arm->pat = parse_pat(in);
  if (arm->pat == nullptr) return nullptr;
  if (in.peek_keyword("if")) {
    arm->if_kw = in.take();
    arm->guard = parse_expr_prec(in, Prec::Lowest, kAllowLet);
    if (arm->guard == nullptr) return nullptr;
  }
  if (!in.expect_punct2("=>", arm->fat_arrow)) return nullptr;
  // Like a statement, a block-like body ends the arm: no `,` needed.
  arm->body = parse_expr_prec(in, Prec::Lowest, kStmtExpr);
  if (arm->body == nullptr) return nullptr;
  if (is_block_like(arm->body) || in.is_empty()) {
    arm->comma = in.eat_punct1(',');
  } else if (!in.peek().is_punct(',')) {
    in.fail_here("expected `,` following `match` arm");
    return nullptr;
  } else {
    arm->comma = in.take();
  }
  return arm;
}

}  // namespace

auto parse_block_expr(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprBlock>();
  expr->label = label;
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto parse_labeled(ParseStream& in) -> Expr* {
  auto* label = in.make<Label>();
  in.expect_lifetime(label->name);
  if (!in.peek().is_punct(':') || in.peek_punct("::")) {
    in.fail_here("expected `:` after a label");
    return nullptr;
  }
  label->colon = in.take();
  if (in.peek_keyword("while")) return parse_while(in, label);
  if (in.peek_keyword("for")) return parse_for(in, label);
  if (in.peek_keyword("loop")) return parse_loop(in, label);
  if (peek_block(in)) return parse_block_expr(in, label);
  in.fail_here("expected `while`, `for`, `loop` or `{` after a label");
  return nullptr;
}

// `if cond {} else if cond {} else {}`: each `else if` is an ExprIf in the
// else branch of the one before, read in a loop: a chain (chain.h), which
// costs one level of nesting however long it is.
auto parse_if(ParseStream& in) -> Expr* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  ExprIf* first = nullptr;
  Expr** slot = nullptr;
  for (;;) {
    auto* expr = in.make<ExprIf>();
    if (slot != nullptr) *slot = expr;
    if (first == nullptr) first = expr;
    expr->if_kw = in.take();
    expr->cond = parse_condition(in);
    if (expr->cond == nullptr) return nullptr;
    expr->then_branch = parse_block(in);
    if (expr->then_branch == nullptr) return nullptr;
    if (!in.peek_keyword("else")) return first;
    expr->else_kw = in.take();
    if (in.peek_keyword("if")) {
      slot = &expr->else_branch;
      continue;
    }
    if (!peek_block(in)) {
      in.fail_here("expected `{` or `if`");
      return nullptr;
    }
    expr->else_branch = parse_block_expr(in, nullptr);
    return expr->else_branch != nullptr ? first : nullptr;
  }
}

auto parse_while(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprWhile>();
  expr->label = label;
  expr->while_kw = in.take();
  expr->cond = parse_condition(in);
  if (expr->cond == nullptr) return nullptr;
  expr->body = parse_block(in);
  return expr->body != nullptr ? expr : nullptr;
}

auto parse_for(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprForLoop>();
  expr->label = label;
  expr->for_kw = in.take();
  expr->pat = parse_pat(in);
  if (expr->pat == nullptr || !in.expect_keyword("in", expr->in_kw)) {
    return nullptr;
  }
  expr->expr = parse_expr_prec(in, Prec::Lowest, kNoStruct);
  if (expr->expr == nullptr) return nullptr;
  expr->body = parse_block(in);
  return expr->body != nullptr ? expr : nullptr;
}

auto parse_loop(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprLoop>();
  expr->label = label;
  expr->loop_kw = in.take();
  expr->body = parse_block(in);
  return expr->body != nullptr ? expr : nullptr;
}

auto parse_match(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprMatch>();
  expr->match_kw = in.take();
  expr->expr = parse_expr_prec(in, Prec::Lowest, kNoStruct);
  if (expr->expr == nullptr) return nullptr;
  if (!in.peek_group(Delimiter::Brace)) {
    in.fail_here("expected `{`");
    return nullptr;
  }
  ParseStream inner = in.take_group(expr->brace_open, expr->brace_close);
  if (!parse_inner_attrs(inner, expr->inner_attrs)) return nullptr;
  while (!inner.is_empty()) {
    Arm* arm = parse_arm(inner);
    if (arm == nullptr) return nullptr;
    expr->arms.push_back(in.arena(), arm);
  }
  return expr;
}

auto parse_unsafe_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprUnsafe>();
  expr->unsafe_kw = in.take();
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto parse_const_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprConst>();
  expr->const_kw = in.take();
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto parse_try_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprTryBlock>();
  expr->try_kw = in.take();
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto peek_async_block(const ParseStream& in) -> bool {
  size_t n = 0;
  if (peek_edition_keyword(in, "async")) {
    n = peek_edition_keyword(in, "gen", 1) ? 2 : 1;
  } else if (peek_edition_keyword(in, "gen")) {
    n = 1;
  } else {
    return false;
  }
  if (in.peek_keyword("move", n) || in.peek_keyword("use", n)) ++n;
  return peek_block(in, n);
}

// The capture clause is `move`, or `use` (ergonomic clones), kept in
// move_kw.
auto parse_async_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprAsync>();
  if (peek_edition_keyword(in, "async")) expr->async_kw = in.take();
  if (peek_edition_keyword(in, "gen")) expr->gen_kw = in.take();
  expr->move_kw = in.eat_keyword("move");
  if (!expr->move_kw.present()) expr->move_kw = in.eat_keyword("use");
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto peek_block(const ParseStream& in, size_t n) -> bool {
  if (in.peek_group(Delimiter::Brace, n)) return true;
  // The group's entries follow its Open entry in the flat stream.
  const Token& t = in.peek(n);
  if (!t.is_open(Delimiter::None) || t.inner_size() == 0) return false;
  TokenSlice inner(&t + 1, t.inner_size());
  return inner.front().is_open(Delimiter::Brace) &&
         tree_size(inner) == inner.size();
}

auto is_block_like(const Expr* expr) -> bool {
  switch (expr->kind) {
    case NodeKind::ExprIf:
    case NodeKind::ExprMatch:
    case NodeKind::ExprBlock:
    case NodeKind::ExprUnsafe:
    case NodeKind::ExprWhile:
    case NodeKind::ExprLoop:
    case NodeKind::ExprForLoop:
    case NodeKind::ExprTryBlock:
    case NodeKind::ExprConst:
      return true;
    case NodeKind::ExprGroup:
      return is_block_like(static_cast<const ExprGroup*>(expr)->expr);
    default:
      return false;
  }
}

auto ends_with_brace(const Expr* expr) -> bool {
  while (expr != nullptr) {
    switch (expr->kind) {
      case NodeKind::ExprAsync:
      case NodeKind::ExprBlock:
      case NodeKind::ExprConst:
      case NodeKind::ExprForLoop:
      case NodeKind::ExprIf:
      case NodeKind::ExprLoop:
      case NodeKind::ExprMatch:
      case NodeKind::ExprStruct:
      case NodeKind::ExprTryBlock:
      case NodeKind::ExprUnsafe:
      case NodeKind::ExprWhile:
        return true;
      case NodeKind::ExprMacro:
        return static_cast<const ExprMacro*>(expr)->mac->delim_open.is_open(
            Delimiter::Brace);
      case NodeKind::ExprCast: {
        const auto* macro =
            dyn_cast<TypeMacro>(static_cast<const ExprCast*>(expr)->ty);
        return macro != nullptr &&
               macro->mac->delim_open.is_open(Delimiter::Brace);
      }
      case NodeKind::ExprReference:
        expr = static_cast<const ExprReference*>(expr)->expr;
        break;
      case NodeKind::ExprRawAddr:
        expr = static_cast<const ExprRawAddr*>(expr)->expr;
        break;
      case NodeKind::ExprAssign:
        expr = static_cast<const ExprAssign*>(expr)->right;
        break;
      case NodeKind::ExprBinary:
        expr = static_cast<const ExprBinary*>(expr)->right;
        break;
      case NodeKind::ExprBreak:
        expr = static_cast<const ExprBreak*>(expr)->expr;
        break;
      case NodeKind::ExprLet:
        expr = static_cast<const ExprLet*>(expr)->expr;
        break;
      case NodeKind::ExprRange:
        expr = static_cast<const ExprRange*>(expr)->end;
        break;
      case NodeKind::ExprReturn:
        expr = static_cast<const ExprReturn*>(expr)->expr;
        break;
      case NodeKind::ExprUnary:
        expr = static_cast<const ExprUnary*>(expr)->expr;
        break;
      case NodeKind::ExprYield:
        expr = static_cast<const ExprYield*>(expr)->expr;
        break;
      case NodeKind::ExprBecome:
        expr = static_cast<const ExprBecome*>(expr)->expr;
        break;
      case NodeKind::ExprClosure:
        expr = static_cast<const ExprClosure*>(expr)->body;
        break;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace exprs

}  // namespace syntax
