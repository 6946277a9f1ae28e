// Block-like expressions: blocks (plain, labeled, `unsafe`, `const`,
// `async`/`gen`, `try`), `if` chains, loops and `match`; and the two
// classifications statements need (block-like, ends with a brace).
#include "expr_parts.h"

namespace syntax {

namespace exprs {

namespace {

// The keyword next, then a block.
auto parse_keyword_block(ParseStream& in, Token& keyword, Block*& block)
    -> bool {
  // The keyword is taken without a test, so the caller must already have seen it as the next
  // token. Both results go straight into fields of the caller's node, which lets `loop`, `unsafe`,
  // `const` and `try` blocks share this step.
  keyword = take_token(in);
  block = parse_block(in);
  return block != nullptr;
}

// The condition of `if` and `while`: no struct literal, `let` allowed.
auto parse_condition(ParseStream& in) -> Expr* {
  return parse_expr_prec(in, Prec::Lowest, kNoStruct | kAllowLet);
}

// Reads from the stream inside the braces of the `match`, so `in.is_empty()` here means the
// closing brace is reached. A null result makes parse_match give up the whole expression.
auto parse_arm(ParseStream& in) -> Arm* {
  auto* arm = in.make<Arm>();
  if (!parse_outer_attrs_if_any(in, arm->attrs)) return nullptr;
  arm->pat = parse_pat(in);
  if (arm->pat == nullptr) return nullptr;
  if (in.peek_keyword("if")) {
    arm->if_kw = take_token(in);
    // No kNoStruct here, unlike the head of the `match`: `=>` follows a guard, not a block, so a
    // `{` after a path can only belong to the guard itself.
    arm->guard = parse_expr_prec(in, Prec::Lowest, kAllowLet);
    if (arm->guard == nullptr) return nullptr;
  }
  if (!in.expect_punct2("=>", arm->fat_arrow)) return nullptr;
  // Like a statement, a block-like body ends the arm: no `,` needed.
  arm->body = parse_expr_prec(in, Prec::Lowest, kStmtExpr);
  if (arm->body == nullptr) return nullptr;
  // A comma is kept whenever it is written, even after a block. It may be missing after a
  // block-like body or after the last arm: `A => {} B => 1` is two arms, while `A => 1 B => 2`
  // fails at `B`.
  if (in.peek().is_punct(',')) {
    arm->comma = take_token(in);
  } else if (!is_block_like(arm->body) && !in.is_empty()) {
    in.fail_here("expected `,` following `match` arm");
    return nullptr;
  }
  return arm;
}

}  // namespace

// `label` may be null, as it is for a plain `else` block; the field is then null too.
auto parse_block_expr(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprBlock>();
  expr->label = label;
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto parse_labeled(ParseStream& in) -> Expr* {
  auto* label = in.make<Label>();
  // The result is not tested, so this must be called only when a label is next. The loop keywords
  // below are looked at but not taken, because parse_while, parse_for and parse_loop each take
  // their own.
  in.expect_lifetime(label->name);
  if (!peek_lone_colon(in)) {
    in.fail_here("expected `:` after a label");
    return nullptr;
  }
  label->colon = take_token(in);
  switch (in.peek().keyword()) {
    case keyword_of("while"):
      return parse_while(in, label);
    case keyword_of("for"):
      return parse_for(in, label);
    case keyword_of("loop"):
      return parse_loop(in, label);
    default:
      break;
  }
  // Asked only after the loop keywords. It also accepts a `$b:block` fragment, whose first entry
  // is an invisible group and not `{`.
  if (peek_block(in)) return parse_block_expr(in, label);
  in.fail_here("expected `while`, `for`, `loop` or `{` after a label");
  return nullptr;
}

// `if cond {} else if cond {} else {}`: each `else if` is an ExprIf in the
// else branch of the one before, read in a loop: a chain (chain.h), which
// costs one level of nesting however long it is.
auto parse_if(ParseStream& in) -> Expr* {
  // One guard covers the whole chain because the loop below never calls parse_if for an `else if`.
  // Blocks and conditions inside the chain go through their own parsers.
  DepthGuard guard(in);
  if (!guard) return nullptr;
  ExprIf* first = nullptr;
  // Where the next ExprIf is to be hung. For `if a {} else if b {} else {}` the first pass has no
  // slot and makes A; the second stores B in A's else_branch; the last `else` block goes into B's
  // else_branch, and A is returned.
  Expr** slot = nullptr;
  for (;;) {
    auto* expr = in.make<ExprIf>();
    if (slot != nullptr) *slot = expr;
    if (first == nullptr) first = expr;
    // `if` is next on each pass: the caller saw it for the first one, and the peek before
    // `continue` saw it for the others.
    expr->if_kw = take_token(in);
    expr->cond = parse_condition(in);
    if (expr->cond == nullptr) return nullptr;
    expr->then_branch = parse_block(in);
    if (expr->then_branch == nullptr) return nullptr;
    if (!in.peek_keyword("else")) return first;
    expr->else_kw = take_token(in);
    if (in.peek_keyword("if")) {
      slot = &expr->else_branch;
      continue;
    }
    if (!peek_block(in)) {
      in.fail_here("expected `{` or `if`");
      return nullptr;
    }
    // The final `else` is wrapped in an unlabeled ExprBlock, so else_branch holds an expression in
    // both cases: another ExprIf or a block.
    expr->else_branch = parse_block_expr(in, nullptr);
    return expr->else_branch != nullptr ? first : nullptr;
  }
}

auto parse_while(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprWhile>();
  expr->label = label;
  expr->while_kw = take_token(in);
  expr->cond = parse_condition(in);
  if (expr->cond == nullptr) return nullptr;
  expr->body = parse_block(in);
  return expr->body != nullptr ? expr : nullptr;
}

auto parse_for(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprForLoop>();
  expr->label = label;
  expr->for_kw = take_token(in);
  expr->pat = parse_pat(in);
  // The order of the test matters: `in` is looked for only once the pattern has parsed, so a
  // failed pattern is not followed by a second complaint about `in`.
  if (expr->pat == nullptr || !in.expect_keyword("in", expr->in_kw)) {
    return nullptr;
  }
  // kNoStruct keeps the `{` in `for x in y {` for the loop body. `let` is not allowed here,
  // because this is a value to iterate over and not a condition.
  expr->expr = parse_expr_prec(in, Prec::Lowest, kNoStruct);
  if (expr->expr == nullptr) return nullptr;
  expr->body = parse_block(in);
  return expr->body != nullptr ? expr : nullptr;
}

auto parse_loop(ParseStream& in, Label* label) -> Expr* {
  auto* expr = in.make<ExprLoop>();
  expr->label = label;
  return parse_keyword_block(in, expr->loop_kw, expr->body) ? expr : nullptr;
}

auto parse_match(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprMatch>();
  expr->match_kw = take_token(in);
  expr->expr = parse_expr_prec(in, Prec::Lowest, kNoStruct);
  if (expr->expr == nullptr) return nullptr;
  if (!in.peek_group(Delimiter::Brace)) {
    in.fail_here("expected `{`");
    return nullptr;
  }
  // The arms are read from `inner`, which ends at the closing brace, while `in` already stands
  // after the whole group. Nothing has to be skipped on `in` once the arms are done.
  ParseStream inner = in.take_group(expr->brace_open, expr->brace_close);
  if (!parse_inner_attrs(inner, expr->inner_attrs)) return nullptr;
  // An empty body, `match x {}`, is accepted and gives no arms. The loop ends because an arm
  // either takes at least its `=>` or returns null.
  while (!inner.is_empty()) {
    Arm* arm = parse_arm(inner);
    if (arm == nullptr) return nullptr;
    expr->arms.push_back(in.arena(), arm);
  }
  return expr;
}

auto parse_unsafe_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprUnsafe>();
  return parse_keyword_block(in, expr->unsafe_kw, expr->block) ? expr : nullptr;
}

auto parse_const_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprConst>();
  return parse_keyword_block(in, expr->const_kw, expr->block) ? expr : nullptr;
}

auto parse_try_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprTryBlock>();
  return parse_keyword_block(in, expr->try_kw, expr->block) ? expr : nullptr;
}

// `n` counts the keywords before the block, which is then looked for at that distance. `async gen
// move {` gives 2, then 3 with `move`, and the `{` is found there. `async || x` gives 1, where `|`
// is no block, so the answer is false.
auto peek_async_block(const ParseStream& in) -> bool {
  size_t n = 0;
  if (peek_edition_keyword(in, "async")) {
    n = peek_edition_keyword(in, "gen", 1) ? 2 : 1;
  } else if (peek_edition_keyword(in, "gen")) {
    n = 1;
  } else {
    return false;
  }
  uint8_t capture = token_at(in, n).keyword();
  if (capture == keyword_of("move") || capture == keyword_of("use")) ++n;
  return peek_block(in, n);
}

// The capture clause is `move`, or `use` (ergonomic clones), kept in
// move_kw.
auto parse_async_block(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprAsync>();
  // Each keyword is optional by itself, which covers `async {}`, `gen {}` and `async gen {}`. That
  // at least one is present is for the caller to ensure, with peek_async_block.
  if (peek_edition_keyword(in, "async")) expr->async_kw = take_token(in);
  if (peek_edition_keyword(in, "gen")) expr->gen_kw = take_token(in);
  expr->move_kw = eat_capture(in);
  expr->block = parse_block(in);
  return expr->block != nullptr ? expr : nullptr;
}

auto peek_block(const ParseStream& in, size_t n) -> bool {
  const Token& t = n == 0 ? in.peek() : token_at(in, n);
  if (t.is_open(Delimiter::Brace)) return true;
  // The group's entries follow its Open entry in the flat stream.
  if (!t.is_open(Delimiter::None) || t.inner_size() == 0) return false;
  // The slice covers the contents of the group alone. Its first tree must be a brace group that
  // fills the slice: a group holding `{ }` and then another token has a first tree smaller than
  // the slice and is not a block.
  TokenSlice inner(&t + 1, t.inner_size());
  return inner.front().is_open(Delimiter::Brace) &&
         tree_size(inner) == inner.size();
}

// ExprAsync is left out on purpose of the match arm rule: an `async {}` body needs its `,` like
// any value, although ends_with_brace counts it as ending in `}`.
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
      // An invisible group is judged by what it holds, at any depth of grouping.
      return is_block_like(static_cast<const ExprGroup*>(expr)->expr);
    default:
      return false;
  }
}

// Walks down the last operand in a loop, without recursion. `return a + S {}` goes from ExprReturn
// to ExprBinary to its right side, ExprStruct, and answers true. A missing operand, as in a bare
// `return` or `a..`, makes `expr` null, which ends the loop with false.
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
      // The last token of a cast belongs to its type, so the type is examined instead of the
      // operand: `x as m!{}` answers true, `x as u8` false.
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
