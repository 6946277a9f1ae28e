// Helpers shared by the parsers of expressions (expr.cpp), block-like
// expressions (expr_block.cpp) and statements (stmt.cpp).
#pragma once

#include "syntax/integers.h"
#include "syntax/parse.h"
#include "syntax/string_view.h"

namespace syntax::exprs {

// Where an expression stands changes what it may contain, as in the
// compiler's parser:
//   kNoStruct  the head of `if`, `while`, `match` and `for`: a `{` after a
//              path opens the block, not a struct literal.
//   kStmtExpr  a statement or a match arm body: a block-like expression
//              (`if`, `match`, a block, a loop ...) ends the expression, so
//              `match x {} - 1` is two statements. Only `.` and `?` continue
//              it.
//   kAllowLet  an `if`/`while` condition or a match guard: `let pat = e` is
//              an operand, chained with `&&`.
// Operands of binary operators keep the restrictions except kStmtExpr;
// delimited groups (parentheses, brackets, braces) start afresh.
using Restrictions = uint8_t;
inline constexpr Restrictions kNoRestrictions = 0;
inline constexpr Restrictions kNoStruct = 1;
inline constexpr Restrictions kStmtExpr = 2;
inline constexpr Restrictions kAllowLet = 4;

// Binding strength of binary operators, weakest first. Prefix operators bind
// tighter than `as`, postfix operators tighter still.
enum class Prec : uint8_t {
  Lowest,
  Assign,   // = += -= ... (right-associative)
  Range,    // .. ..=
  Or,       // ||
  And,      // &&
  Compare,  // == != < > <= >= (not associative)
  BitOr,    // |
  BitXor,   // ^
  BitAnd,   // &
  Shift,    // << >>
  Sum,      // + -
  Product,  // * / %
  Cast,     // as
};

// ------------------------------------------------ lookups, out of line
// The stream's own lookups are inline, so each place that writes one is
// code for the optimiser to compile again. These forms are compiled once
// (expr.cpp), for the price of a call.

// peek_punct(op, n) and peek(n), shared with the other parsers
// (parse_stream.h).
using detail::peek_punct_at;
using detail::token_at;
// `:` that does not start `::`, n trees ahead.
[[nodiscard]] auto peek_lone_colon(const ParseStream& in, size_t n = 0) -> bool;
// `=` that does not start `==` or `=>`.
[[nodiscard]] auto peek_lone_eq(const ParseStream& in) -> bool;
// Takes the next token (ParseStream::take).
auto take_token(ParseStream& in) -> Token;
// Takes the next token tree, keeping nothing of it.
void skip_tree(ParseStream& in);
// Outer attributes if `#[` is next; false after an error. The test for `#`
// inline: nearly every expression and statement asks it.
auto parse_outer_attrs_after_hash(ParseStream& in, Attrs& attrs) -> bool;
inline auto parse_outer_attrs_if_any(ParseStream& in, Attrs& attrs) -> bool {
  return !in.peek().is_punct('#') || parse_outer_attrs_after_hash(in, attrs);
}
// `builtin #`: a compiler built-in, such as `builtin # offset_of(..)`.
[[nodiscard]] auto peek_builtin(const ParseStream& in) -> bool;
// An expression-style path parsed on a fork of `in`; null, with no error
// recorded, if none parses there. With `commit`, `in` moves past it.
auto speculate_path(ParseStream& in, bool commit) -> Path*;
// The capture clause of a closure or async block: `move`, or `use`
// (ergonomic clones); Absent if neither is next.
auto eat_capture(ParseStream& in) -> Token;

// An expression whose operators all bind at least as tightly as `min`,
// outer attributes first.
auto parse_expr_prec(ParseStream& in, Prec min, Restrictions r) -> Expr*;
// The same, the outer attributes already parsed into `attrs`.
auto parse_expr_with_attrs(ParseStream& in, Attrs&& attrs, Prec min,
                           Restrictions r) -> Expr*;
// Continues an expression whose first operand (a path, struct literal or
// macro), written from `start` on, is already parsed: postfix operators,
// then `attrs` on the chain, then binary operators.
auto parse_expr_after_operand(ParseStream& in, Expr* operand,
                              const Token* start, Attrs&& attrs, Restrictions r)
    -> Expr*;

// Whether the next token can start an expression (the compiler's
// `can_begin_expr`): decides whether `return`, `break`, `yield` and range
// operators take an operand.
[[nodiscard]] auto can_begin_expr(const ParseStream& in) -> bool;

// A keyword that only some editions reserve (`async`, `await`, `try`,
// `gen`): reserved in this parse's edition and written without `r#`.
[[nodiscard]] auto peek_edition_keyword(const ParseStream& in, KeywordName word,
                                        size_t n = 0) -> bool;

// `#[` ahead: outer attributes to parse.
[[nodiscard]] auto peek_outer_attr(const ParseStream& in) -> bool;

// A block n trees ahead: `{`, or the invisible group of a `$b:block`
// fragment holding exactly one brace group.
[[nodiscard]] auto peek_block(const ParseStream& in, size_t n = 0) -> bool;

// `!` of a macro invocation n trees ahead (not `!=`).
[[nodiscard]] auto peek_macro_bang(const ParseStream& in, size_t n = 0) -> bool;

// What follows the path of a path expression: a struct literal's braces
// (unless `r` forbids them) or nothing. `path!` is the caller's business.
auto parse_path_operand(ParseStream& in, QSelf* qself, Path* path,
                        Restrictions r) -> Expr*;

// The attribute list of any node that has one (every expression and
// pattern, most items); null for the few that have none.
[[nodiscard]] auto attrs_of(Node* node) -> Attrs*;
// Puts `attrs` in front of the node's own attributes. False (after an
// error) if the node cannot hold attributes.
auto prepend_attrs(const ParseStream& in, Node* node, Attrs&& attrs) -> bool;

// Ends a statement without `;` and cannot be continued by a binary
// operator: `if`, `match`, blocks (plain, labeled, `unsafe`, `const`,
// `try`), loops; an invisible group around one of them.
[[nodiscard]] auto is_block_like(const Expr* expr) -> bool;
// Whether the last token of the expression is a `}` (of a block, a struct
// literal or a brace-delimited macro): such an initializer cannot precede
// the `else` of `let ... else`.
[[nodiscard]] auto ends_with_brace(const Expr* expr) -> bool;

// ------------------------------------------------ block-like expressions
// (expr_block.cpp). Each starts at its keyword.

auto parse_block_expr(ParseStream& in, Label* label) -> Expr*;
auto parse_labeled(ParseStream& in) -> Expr*;  // at `'label:`
auto parse_if(ParseStream& in) -> Expr*;
auto parse_while(ParseStream& in, Label* label) -> Expr*;
auto parse_for(ParseStream& in, Label* label) -> Expr*;
auto parse_loop(ParseStream& in, Label* label) -> Expr*;
auto parse_match(ParseStream& in) -> Expr*;
auto parse_unsafe_block(ParseStream& in) -> Expr*;
auto parse_const_block(ParseStream& in) -> Expr*;
auto parse_try_block(ParseStream& in) -> Expr*;
// `async {}`, `async move {}`, `gen {}`, `async gen {}` ...
auto parse_async_block(ParseStream& in) -> Expr*;
// Whether an `async`/`gen` block (rather than a closure) starts here.
[[nodiscard]] auto peek_async_block(const ParseStream& in) -> bool;

}  // namespace syntax::exprs
