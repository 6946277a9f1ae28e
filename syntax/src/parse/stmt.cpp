// Blocks and statements: `let`, items, macro invocations, expressions and
// the semicolons between them.
//
// An expression statement needs a `;` unless it is block-like (`if`,
// `match`, blocks, loops) or ends the block. A block-like expression is not
// continued by a binary operator, so `match x {} - 1` is two statements,
// while `.` and `?` do continue it: `match x {}.len()`. A macro invocation
// with braces is a statement of its own (`m! {}`), as is one followed by
// `;`; otherwise it is an operand: `m!().len()`, `m!(a) + 1`.

#include "expr_parts.h"
#include "types_internal.h"

namespace syntax {

namespace {

using namespace exprs;

// `&&` or `||` at the top of an expression.
auto is_lazy_boolean(const Expr* expr) -> bool {
  const auto* binary = dyn_cast<ExprBinary>(expr);
  return binary != nullptr && binary->op[1].present() &&
         (binary->op[0].is_punct('&') || binary->op[0].is_punct('|')) &&
         binary->op[1].ch() == binary->op[0].ch();
}

// `else { ... }` of `let ... else`. The initializer may neither end in `}`
// nor be a `&&`/`||` chain, which would read as an `if` condition.
auto parse_let_else(ParseStream& in, StmtLocal& local) -> bool {
  if (ends_with_brace(local.init)) {
    in.fail_here(
        "right curly brace `}` before `else` in a `let...else` statement not "
        "allowed");
    return false;
  }
  if (is_lazy_boolean(local.init)) {
    in.fail_here(
        "a lazy boolean expression cannot be directly assigned in "
        "`let...else`");
    return false;
  }
  local.else_kw = take_token(in);
  if (in.peek_keyword("if")) {
    in.fail_here("conditional `else if` is not supported for `let...else`");
    return false;
  }
  local.diverge = parse_block(in);
  return local.diverge != nullptr;
}

// `let pat: Type = init else { ... };` from `let` (or `super let`) on.
auto parse_local(ParseStream& in, Attrs&& attrs) -> Stmt* {
  auto* local = in.make<StmtLocal>();
  local->attrs = syntax::move(attrs);
  local->super_kw = in.eat_keyword("super");
  local->let_kw = take_token(in);
  local->pat = parse_pat(in);
  if (local->pat == nullptr) return nullptr;
  if (peek_lone_colon(in)) {
    local->colon = take_token(in);
    local->ty = parse_type(in);
    if (local->ty == nullptr) return nullptr;
  }
  if (peek_lone_eq(in)) {
    local->eq = take_token(in);
    local->init = parse_expr(in);
    if (local->init == nullptr) return nullptr;
    if (in.peek_keyword("else") && !parse_let_else(in, *local)) {
      return nullptr;
    }
  }
  return in.expect_punct1(';', local->semi) ? local : nullptr;
}

// The `;` after an expression statement: optional after a block-like
// expression, absent after the block's tail, required otherwise.
auto finish_expr_stmt(ParseStream& in, Expr* expr) -> Stmt* {
  if (expr == nullptr) return nullptr;
  auto* stmt = in.make<StmtExpr>();
  stmt->expr = expr;
  if (in.peek().is_punct(';')) {
    stmt->semi = take_token(in);
  } else if (!in.is_empty() && !is_block_like(expr)) {
    in.fail_here("expected `;`");
    return nullptr;
  }
  return stmt;
}

// A statement that starts with a path: a macro invocation, or an
// expression whose first operand is the path or a struct literal.
auto parse_path_stmt(ParseStream& in, Attrs&& attrs) -> Stmt* {
  const Token* start = in.position();
  Path* path = parse_path(in, PathStyle::Expr);
  if (path == nullptr) return nullptr;
  Expr* operand = nullptr;
  if (peek_macro_bang(in)) {
    Macro* mac = parse_macro_rest(in, path);
    if (mac == nullptr) return nullptr;
    bool braces = mac->delim_open.is_open(Delimiter::Brace);
    const Token& next = in.peek();
    if ((braces && !next.is_punct('.') && !next.is_punct('?')) ||
        next.is_punct(';')) {
      auto* stmt = in.make<StmtMacro>();
      stmt->attrs = syntax::move(attrs);
      stmt->mac = mac;
      stmt->semi = in.eat_punct1(';');
      return stmt;
    }
    auto* expr = in.make<ExprMacro>();
    expr->mac = mac;
    operand = expr;
  } else {
    operand = parse_path_operand(in, nullptr, path, kStmtExpr);
    if (operand == nullptr) return nullptr;
  }
  return finish_expr_stmt(
      in, parse_expr_after_operand(in, operand, start, syntax::move(attrs),
                                   kStmtExpr));
}

// A path that can start a statement: not `<T>::f` (an expression like any
// other) and not `builtin # ...`. A `$path` fragment only matters when it
// names a macro: `$m!(..)` is a statement macro.
auto peek_stmt_path(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  if (t.is_punct(':')) return peek_punct_at(in, "::");
  if (t.is_open(Delimiter::None)) {
    if (!peek_macro_bang(in, 1)) return false;
    ParseStream fork = in;
    return speculate_path(fork, false) != nullptr;
  }
  return detail::peek_segment_ident(in) && !peek_builtin(in);
}

// The invisible group of a `$s:stmt` fragment holding a `let`: kept raw,
// as a statement of its own.
auto peek_grouped_local(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  return t.is_open(Delimiter::None) && t.inner_size() > 0 &&
         (&t + 1)->keyword() == keyword_of("let");
}

auto parse_grouped_local(ParseStream& in, Attrs&& attrs) -> Stmt* {
  auto* expr = in.make<ExprVerbatim>();
  expr->attrs = syntax::move(attrs);
  in.take_tree(expr->tokens);
  auto* stmt = in.make<StmtExpr>();
  stmt->expr = expr;
  stmt->semi = in.eat_punct1(';');
  return stmt;
}

auto parse_stmt(ParseStream& in) -> Stmt* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  Attrs attrs;
  if (!parse_outer_attrs_if_any(in, attrs)) return nullptr;
  if (in.peek_keyword("let") ||
      (in.peek_keyword("super") &&
       token_at(in, 1).keyword() == keyword_of("let"))) {
    return parse_local(in, syntax::move(attrs));
  }
  if (peek_grouped_local(in))
    return parse_grouped_local(in, syntax::move(attrs));
  // `use || ..` is a closure (ergonomic clones), not a `use` item.
  bool use_closure = in.peek_keyword("use") && token_at(in, 1).is_punct('|');
  if (!use_closure && peek_item(in)) {
    auto* stmt = in.make<StmtItem>();
    stmt->item = parse_item(in, syntax::move(attrs), ItemContext::Module);
    return stmt->item != nullptr ? stmt : nullptr;
  }
  if (in.peek().is_punct(';')) {
    if (!attrs.empty()) {
      in.fail_here("expected statement after outer attribute");
      return nullptr;
    }
    auto* stmt = in.make<StmtEmpty>();
    stmt->semi = take_token(in);
    return stmt;
  }
  if (peek_stmt_path(in)) return parse_path_stmt(in, syntax::move(attrs));
  return finish_expr_stmt(in, parse_expr_with_attrs(in, syntax::move(attrs),
                                                    Prec::Lowest, kStmtExpr));
}

// The brace group next in `in`: inner attributes, then statements.
auto parse_braces(ParseStream& in, Block* block) -> Block* {
  ParseStream inner = in.take_group(block->brace_open, block->brace_close);
  if (!parse_inner_attrs(inner, block->inner_attrs) ||
      !parse_stmts(inner, block->stmts)) {
    return nullptr;
  }
  return block;
}

}  // namespace

// `{ #![inner] stmts }`, or the same inside the invisible group of a
// `$b:block` fragment.
auto parse_block(ParseStream& in) -> Block* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  auto* block = in.make<Block>();
  if (in.peek_group(Delimiter::Brace)) return parse_braces(in, block);
  if (!peek_block(in)) {
    in.fail_here("expected `{`");
    return nullptr;
  }
  ParseStream group = in.take_group(block->group_open, block->group_close);
  return parse_braces(group, block);
}

auto parse_stmts(ParseStream& in, StmtList& out) -> bool {
  while (!in.is_empty()) {
    Stmt* stmt = parse_stmt(in);
    if (stmt == nullptr) return false;
    out.push_back(in.arena(), stmt);
  }
  return true;
}

}  // namespace syntax
