// Expressions: binary operators by precedence climbing, prefix and postfix
// operators, and the operands that are not block-like (literals, paths,
// struct literals, tuples, arrays, closures, `return`/`break`/..., `let`).
//
// The shape follows the compiler's parser, which is the judge of what is
// valid: the same precedence table, the same restrictions on struct
// literals and block-like statements (expr_parts.h), the same places where
// outer attributes go. Attributes written before an expression belong to
// its leftmost operand: the unary expression or postfix chain they precede.
//
// Tuple indexing: `x.0.1` arrives as `x`, `.`, and the float literal `0.1`.
// A token cannot be split without losing the round trip, so that is one
// ExprField whose member_index is the literal `0.1`.
#include "expr_parts.h"
#include "syntax/string_view.h"
#include "types_internal.h"

namespace syntax {

namespace exprs {

namespace {

// ------------------------------------------------------------- operators

enum class OpKind : uint8_t {
  None,
  Binary,          // + - * / % ^ & | << >> && ||
  Compare,         // == != < > <= >=
  Assign,          // =
  CompoundAssign,  // += -= ... <<= >>=
  Range,           // .. ..=
  Cast,            // as
};

struct BinOp {
  OpKind kind = OpKind::None;
  Prec prec = Prec::Lowest;
  uint8_t len = 0;  // tokens the operator takes
};

// Every punctuation that can follow an operand, grouped by first character
// and longest first, so that the first entry matching the tokens ahead is
// the operator they spell. `=>`, `->` and `...` end the expression.
struct OpSpelling {
  char text[4];
  OpKind kind;
  Prec prec;
};
inline constexpr OpSpelling kOps[] = {
    {"!=", OpKind::Compare, Prec::Compare},
    {"%=", OpKind::CompoundAssign, Prec::Assign},
    {"%", OpKind::Binary, Prec::Product},
    {"&&", OpKind::Binary, Prec::And},
    {"&=", OpKind::CompoundAssign, Prec::Assign},
    {"&", OpKind::Binary, Prec::BitAnd},
    {"*=", OpKind::CompoundAssign, Prec::Assign},
    {"*", OpKind::Binary, Prec::Product},
    {"+=", OpKind::CompoundAssign, Prec::Assign},
    {"+", OpKind::Binary, Prec::Sum},
    {"->", OpKind::None, Prec::Lowest},
    {"-=", OpKind::CompoundAssign, Prec::Assign},
    {"-", OpKind::Binary, Prec::Sum},
    {"..=", OpKind::Range, Prec::Range},
    {"...", OpKind::None, Prec::Lowest},
    {"..", OpKind::Range, Prec::Range},
    {"/=", OpKind::CompoundAssign, Prec::Assign},
    {"/", OpKind::Binary, Prec::Product},
    {"<<=", OpKind::CompoundAssign, Prec::Assign},
    {"<<", OpKind::Binary, Prec::Shift},
    {"<=", OpKind::Compare, Prec::Compare},
    {"<", OpKind::Compare, Prec::Compare},
    {"==", OpKind::Compare, Prec::Compare},
    {"=>", OpKind::None, Prec::Lowest},
    {"=", OpKind::Assign, Prec::Assign},
    {">>=", OpKind::CompoundAssign, Prec::Assign},
    {">>", OpKind::Binary, Prec::Shift},
    {">=", OpKind::Compare, Prec::Compare},
    {">", OpKind::Compare, Prec::Compare},
    {"^=", OpKind::CompoundAssign, Prec::Assign},
    {"^", OpKind::Binary, Prec::BitXor},
    {"|=", OpKind::CompoundAssign, Prec::Assign},
    {"||", OpKind::Binary, Prec::Or},
    {"|", OpKind::Binary, Prec::BitOr},
};
inline constexpr uint8_t kNoOp = 0xff;

// For each ASCII character, the first entry of kOps starting with it.
struct FirstOps {
  uint8_t index[128];
};
inline constexpr FirstOps kFirstOps = [] {
  FirstOps first{};
  for (uint8_t& i : first.index) i = kNoOp;
  for (size_t i = sizeof kOps / sizeof kOps[0]; i-- > 0;) {
    first.index[static_cast<uint8_t>(kOps[i].text[0])] =
        static_cast<uint8_t>(i);
  }
  return first;
}();

// The binary operator at the next token, if any. Operators arrive as one
// token per character; jointness tells `<=` from `< =`.
auto peek_binop(const ParseStream& in) -> BinOp {
  const Token& t = in.peek();
  if (t.keyword() == keyword_of("as")) return {OpKind::Cast, Prec::Cast, 1};
  if (t.kind() != TokenKind::Punct) return {};
  auto c0 = static_cast<uint8_t>(t.ch());
  size_t i = c0 < 128 ? kFirstOps.index[c0] : kNoOp;
  if (i == kNoOp) return {};
  // The characters of the joint run ahead: each but the last is Joint with
  // the next.
  char run[3] = {t.ch(), 0, 0};
  if (t.spacing() == Spacing::Joint) {
    const Token& t1 = token_at(in, 1);
    run[1] = t1.ch();
    if (t1.spacing() == Spacing::Joint && t1.kind() == TokenKind::Punct) {
      run[2] = token_at(in, 2).ch();
    }
  }
  for (; i < sizeof kOps / sizeof kOps[0] && kOps[i].text[0] == run[0]; ++i) {
    const char* text = kOps[i].text;
    uint8_t len = 1;
    while (len < 3 && text[len] != 0 && text[len] == run[len]) ++len;
    if (len == 3 || text[len] == 0) return {kOps[i].kind, kOps[i].prec, len};
  }
  return {};
}

auto next_prec(Prec prec) -> Prec {
  return static_cast<Prec>(static_cast<uint8_t>(prec) + 1);
}

auto take_op(ParseStream& in, uint8_t len) -> Op3 {
  Op3 op{};
  for (uint8_t i = 0; i < len; ++i) op[i] = take_token(in);
  return op;
}

// The two-character punctuation next, already peeked.
auto take_pair(ParseStream& in) -> Op2 {
  Op2 op{};
  op[0] = take_token(in);
  op[1] = take_token(in);
  return op;
}

auto is_comparison(const Expr* expr) -> bool {
  const auto* binary = dyn_cast<ExprBinary>(expr);
  if (binary == nullptr) return false;
  const Op3& op = binary->op;
  if (op[0].is_punct('<') || op[0].is_punct('>')) {
    return !op[1].present() || op[1].is_punct('=');
  }
  return (op[0].is_punct('=') || op[0].is_punct('!')) && op[1].is_punct('=');
}

// `..`/`..=` starting an expression (`...` is not a range operator).
auto peek_range_start(const ParseStream& in) -> bool {
  return in.peek().is_punct('.') && peek_punct_at(in, "..") &&
         !peek_punct_at(in, "...");
}

// Whether the end of a range follows its `..`: `for i in 0.. {}` loops over
// `0..`, the `{` being the body.
auto range_end_follows(const ParseStream& in, Restrictions r) -> bool {
  if ((r & kNoStruct) != 0 && peek_block(in)) {
    return false;
  }
  return can_begin_expr(in);
}

// The `..`/`..=` at the next token and the end after it, if any.
auto parse_range_limits(ParseStream& in, ExprRange& range, Restrictions r)
    -> bool {
  range.limits = take_op(in, peek_punct_at(in, "..=") ? 3 : 2);
  if (range_end_follows(in, r)) {
    range.end = parse_expr_prec(in, next_prec(Prec::Range), r);
    return range.end != nullptr;
  }
  if (range.limits[2].present()) {
    in.fail_here("inclusive range with no end");
    return false;
  }
  return true;
}

auto parse_prefix_range(ParseStream& in, Attrs&& attrs, Restrictions r)
    -> Expr* {
  auto* range = in.make<ExprRange>();
  range->attrs = syntax::move(attrs);
  return parse_range_limits(in, *range, r) ? range : nullptr;
}

auto parse_unary(ParseStream& in, Attrs&& attrs, Restrictions r) -> Expr*;

// Binary operators after `lhs` whose precedence is at least `min`, in a
// loop: `a + b + c` is a chain (chain.h), which costs no nesting depth.
auto parse_binary_rest(ParseStream& in, Expr* lhs, Prec min, Restrictions r)
    -> Expr* {
  for (;;) {
    BinOp op = peek_binop(in);
    if (op.kind == OpKind::None || op.prec < min) return lhs;
    if ((r & kStmtExpr) != 0 && is_block_like(lhs)) return lhs;
    if (op.kind == OpKind::Cast) {
      auto* cast = in.make<ExprCast>();
      cast->expr = lhs;
      cast->as_kw = take_token(in);
      cast->ty = parse_type_no_bounds(in);
      if (cast->ty == nullptr) return nullptr;
      lhs = cast;
      continue;
    }
    if (op.kind == OpKind::Range) {
      // A range takes no further operator: `a..b..c` is an error.
      auto* range = in.make<ExprRange>();
      range->start = lhs;
      return parse_range_limits(in, *range, r) ? range : nullptr;
    }
    // Assignments are right-associative and keep only the struct literal
    // restriction; other operators bind their right operand tighter.
    bool assigns = op.prec == Prec::Assign;
    Expr* expr = nullptr;
    Expr** right = nullptr;
    if (op.kind == OpKind::Assign) {
      auto* assign = in.make<ExprAssign>();
      assign->left = lhs;
      assign->eq = take_token(in);
      expr = assign;
      right = &assign->right;
    } else {
      if (op.kind == OpKind::Compare && is_comparison(lhs)) {
        in.fail_here("comparison operators cannot be chained");
        return nullptr;
      }
      auto* binary = in.make<ExprBinary>();
      binary->left = lhs;
      binary->op = take_op(in, op.len);
      expr = binary;
      right = &binary->right;
    }
    *right = assigns ? parse_expr_prec(in, Prec::Assign, r & kNoStruct)
                     : parse_expr_prec(in, next_prec(op.prec), r & ~kStmtExpr);
    if (*right == nullptr) return nullptr;
    lhs = expr;
  }
}

// ----------------------------------------------------- small operands

auto parse_lit(ParseStream& in) -> Expr* {
  auto* lit = in.make<ExprLit>();
  lit->lit = take_token(in);
  return lit;
}

// A whole expression up to the end of `inner`, a group's contents.
auto parse_group_rest(ParseStream& inner, Expr*& out) -> bool {
  out = parse_expr(inner);
  return out != nullptr && inner.expect_end();
}

// The invisible group of a fragment around an expression.
auto parse_group_expr(ParseStream& in) -> Expr* {
  auto* group = in.make<ExprGroup>();
  ParseStream inner = in.take_group(group->group_open, group->group_close);
  return parse_group_rest(inner, group->expr) ? group : nullptr;
}

// Syntax kept as raw tokens: everything from `start` to here.
auto make_verbatim(const ParseStream& in, const Token* start) -> Expr* {
  auto* verbatim = in.make<ExprVerbatim>();
  TokenSlice tokens = in.between(start);
  verbatim->tokens.assign(in.arena(), tokens);
  return verbatim;
}

// An ExprList being parsed, and its first element if already parsed.
struct ExprListFrom {
  ExprList* list;
  Expr* first;
};

// One element of an ExprListFrom (a ListElement).
auto push_expr(ParseStream& in, void* from) -> Token* {
  auto& exprs = *static_cast<ExprListFrom*>(from);
  Expr* expr = exprs.first;
  exprs.first = nullptr;
  if (expr == nullptr) {
    expr = parse_expr(in);
    if (expr == nullptr) return nullptr;
  }
  exprs.list->pairs.push_back(in.arena(), {expr, Token{}});
  return &exprs.list->pairs.back().sep;
}

// `expr, expr, ...` with an optional trailing comma, to the end of `in`;
// `first`, unless null, is the first element, already parsed.
auto parse_expr_list(ParseStream& in, ExprList& out, Expr* first = nullptr)
    -> bool {
  ExprListFrom from{&out, first};
  if (first != nullptr && in.is_empty()) return push_expr(in, &from) != nullptr;
  return parse_separated(in, &from, push_expr);
}

// `(a)`, `(a,)`, `(a, b)`, `()`.
auto parse_paren_or_tuple(ParseStream& in) -> Expr* {
  Token open;
  Token close;
  ParseStream inner = in.take_group(open, close);
  Expr* first = nullptr;
  if (!inner.is_empty()) {
    first = parse_expr(inner);
    if (first == nullptr) return nullptr;
    if (inner.is_empty()) {
      auto* paren = in.make<ExprParen>();
      paren->paren_open = open;
      paren->expr = first;
      paren->paren_close = close;
      return paren;
    }
  }
  auto* tuple = in.make<ExprTuple>();
  tuple->paren_open = open;
  tuple->paren_close = close;
  return parse_expr_list(inner, tuple->elems, first) ? tuple : nullptr;
}

// `[a, b]`, `[a; n]`.
auto parse_array(ParseStream& in) -> Expr* {
  Token open;
  Token close;
  ParseStream inner = in.take_group(open, close);
  Expr* first = nullptr;
  if (!inner.is_empty()) {
    first = parse_expr(inner);
    if (first == nullptr) return nullptr;
    if (inner.peek().is_punct(';')) {
      auto* repeat = in.make<ExprRepeat>();
      repeat->bracket_open = open;
      repeat->expr = first;
      repeat->semi = take_token(inner);
      repeat->bracket_close = close;
      return parse_group_rest(inner, repeat->len) ? repeat : nullptr;
    }
  }
  auto* array = in.make<ExprArray>();
  array->bracket_open = open;
  array->bracket_close = close;
  return parse_expr_list(inner, array->elems, first) ? array : nullptr;
}

auto parse_field_value(ParseStream& in) -> FieldValue* {
  auto* field = in.make<FieldValue>();
  if (!parse_outer_attrs_if_any(in, field->attrs)) return nullptr;
  if (in.peek_literal()) {
    field->member_index = take_token(in);
  } else if (!in.expect_ident(field->member)) {
    return nullptr;
  }
  if (peek_lone_colon(in)) {
    field->colon = take_token(in);
    field->expr = parse_expr(in);
    return field->expr != nullptr ? field : nullptr;
  }
  if (field->member_index.present()) {
    in.fail_here("expected `:`");
    return nullptr;
  }
  return field;
}

// One element of a struct literal's fields (a ListElement): a field, or
// `..base` or a bare `..` (default field values), which ends the list.
auto push_field(ParseStream& in, void* node) -> Token* {
  auto* expr = static_cast<ExprStruct*>(node);
  if (peek_punct_at(in, "..")) {
    expr->dots = take_pair(in);
    if (!in.is_empty() && !parse_group_rest(in, expr->rest)) return nullptr;
    // The scope ends here: the list asks for no separator.
    return &expr->dots[1];
  }
  FieldValue* field = parse_field_value(in);
  if (field == nullptr) return nullptr;
  expr->fields.pairs.push_back(in.arena(), {field, Token{}});
  return &expr->fields.pairs.back().sep;
}

// `{ field: value, shorthand, ..base }` after the path.
auto parse_struct(ParseStream& in, QSelf* qself, Path* path) -> Expr* {
  auto* expr = in.make<ExprStruct>();
  expr->qself = qself;
  expr->path = path;
  ParseStream inner = in.take_group(expr->brace_open, expr->brace_close);
  return parse_separated(inner, expr, push_field) ? expr : nullptr;
}

auto make_macro_expr(ParseStream& in, Path* path) -> Expr* {
  auto* expr = in.make<ExprMacro>();
  expr->mac = parse_macro_rest(in, path);
  return expr->mac != nullptr ? expr : nullptr;
}

// A path, or what starts with one: a macro invocation or a struct literal.
auto parse_path_expr(ParseStream& in, Restrictions r) -> Expr* {
  QSelf* qself = nullptr;
  Path* path = parse_qualified_path(in, PathStyle::Expr, qself);
  if (path == nullptr) return nullptr;
  if (peek_macro_bang(in)) {
    if (qself != nullptr) {
      in.fail_here("macros cannot use qualified paths");
      return nullptr;
    }
    return make_macro_expr(in, path);
  }
  return parse_path_operand(in, qself, path, r);
}

// An invisible group from a `macro_rules!` fragment. Around an expression
// it is an ExprGroup, which keeps the fragment's precedence: `$e * 2` with
// `$e = 1 + 1` multiplies the sum. Around a `$p:path` followed by `!` or a
// struct literal's `{`, it belongs to the path.
auto parse_group(ParseStream& in, Restrictions r) -> Expr* {
  if (peek_macro_bang(in, 1) ||
      (token_at(in, 1).is_open(Delimiter::Brace) && (r & kNoStruct) == 0)) {
    if (Path* path = speculate_path(in, true)) {
      if (peek_macro_bang(in)) return make_macro_expr(in, path);
      return parse_struct(in, nullptr, path);
    }
  }
  return parse_group_expr(in);
}

// ------------------------------------------------------------- closures

// `|`, `||`, `move`, `static` or `use` n trees ahead: what may follow the
// `const` of a const closure.
auto peek_closure_after(const ParseStream& in, size_t n) -> bool {
  const Token& t = token_at(in, n);
  switch (t.keyword()) {
    case keyword_of("move"):
    case keyword_of("static"):
    case keyword_of("use"):
      return true;
    default:
      return t.is_punct('|');
  }
}

// `for<` opening the binder of a closure rather than a `for` loop whose
// pattern is a qualified path (the compiler's choice: `<` then `>`, `#`,
// `const`, or a lifetime or identifier followed by `>`, `,`, `:` or `=`).
auto peek_closure_binder(const ParseStream& in) -> bool {
  if (!token_at(in, 1).is_punct('<')) return false;
  const Token& t = token_at(in, 2);
  if (t.is_punct('>') || t.is_punct('#') ||
      t.keyword() == keyword_of("const")) {
    return true;
  }
  size_t after = 0;
  if (in.peek_lifetime(2)) {
    after = 2 + in.lifetime_trees(2);
  } else if (t.is_ident()) {
    after = 3;
  } else {
    return false;
  }
  const Token& next = token_at(in, after);
  return next.is_punct('>') || next.is_punct(',') || next.is_punct(':') ||
         next.is_punct('=');
}

auto parse_closure_param(ParseStream& in) -> Pat* {
  Attrs attrs;
  if (!parse_outer_attrs_if_any(in, attrs)) return nullptr;
  Pat* pat = parse_pat_no_top_alt(in);
  if (pat == nullptr) return nullptr;
  if (peek_lone_colon(in)) {
    auto* typed = in.make<PatType>();
    typed->pat = pat;
    typed->colon = take_token(in);
    typed->ty = parse_type(in);
    if (typed->ty == nullptr) return nullptr;
    pat = typed;
  }
  if (!attrs.empty() && !prepend_attrs(in, pat, syntax::move(attrs))) {
    return nullptr;
  }
  return pat;
}

// `|params|` of a closure, the first `|` next.
auto parse_closure_params(ParseStream& in, ExprClosure& closure) -> bool {
  if (!in.expect_punct1('|', closure.or1) ||
      !parse_comma_list<parse_closure_param>(in, closure.inputs, '|')) {
    return false;
  }
  closure.or2 = take_token(in);
  return true;
}

// `for<'a> const static async move |params| -> R body`, each part optional
// but the parameters. The capture clause is `move`, or `use` (ergonomic
// clones), kept in move_kw.
auto parse_closure(ParseStream& in, Restrictions r) -> Expr* {
  auto* closure = in.make<ExprClosure>();
  if (in.peek_keyword("for") &&
      !parse_bound_lifetimes(in, closure->lifetimes)) {
    return nullptr;
  }
  closure->const_kw = in.eat_keyword("const");
  closure->static_kw = in.eat_keyword("static");
  if (peek_edition_keyword(in, "async")) closure->async_kw = take_token(in);
  closure->move_kw = eat_capture(in);
  if (!parse_closure_params(in, *closure)) return nullptr;
  if (peek_punct_at(in, "->")) {
    // With a return type the body is a block.
    if (!parse_return_type(in, closure->output)) return nullptr;
    if (!peek_block(in)) {
      in.fail_here("expected `{`");
      return nullptr;
    }
    closure->body = parse_block_expr(in, nullptr);
  } else {
    closure->body = parse_expr_prec(in, Prec::Lowest, r & kNoStruct);
  }
  return closure->body != nullptr ? closure : nullptr;
}

// ------------------------------------------------- keyword expressions

// The operand of `return`, `yield`, `do yeet` when one follows. Like the
// compiler, it is a whole expression without restrictions.
auto parse_optional_operand(ParseStream& in, Expr*& out) -> bool {
  if (!can_begin_expr(in)) return true;
  out = parse_expr(in);
  return out != nullptr;
}

// The keyword next, then its optional operand.
auto parse_keyword_and_operand(ParseStream& in, Token& keyword, Expr*& out)
    -> bool {
  keyword = take_token(in);
  return parse_optional_operand(in, out);
}

auto parse_return(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprReturn>();
  return parse_keyword_and_operand(in, expr->return_kw, expr->expr) ? expr
                                                                    : nullptr;
}

auto parse_yield(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprYield>();
  return parse_keyword_and_operand(in, expr->yield_kw, expr->expr) ? expr
                                                                   : nullptr;
}

auto parse_become(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprBecome>();
  expr->become_kw = take_token(in);
  expr->expr = parse_expr(in);
  return expr->expr != nullptr ? expr : nullptr;
}

auto parse_continue(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprContinue>();
  expr->continue_kw = take_token(in);
  if (in.peek_lifetime()) in.expect_lifetime(expr->label);
  return expr;
}

// `break 'label value`. A lifetime followed by `:` labels the value
// (`break 'a: loop {}`), not the break. In a condition, a `{` after `break`
// is the block of the `if`/`while`.
auto parse_break(ParseStream& in, Restrictions r) -> Expr* {
  auto* expr = in.make<ExprBreak>();
  expr->break_kw = take_token(in);
  if (in.peek_lifetime()) {
    size_t after = in.lifetime_trees();
    if (peek_lone_colon(in, after)) {
      expr->expr = parse_labeled(in);
      return expr->expr != nullptr ? expr : nullptr;
    }
    in.expect_lifetime(expr->label);
  }
  if ((r & kNoStruct) != 0 && in.peek_group(Delimiter::Brace)) return expr;
  return parse_optional_operand(in, expr->expr) ? expr : nullptr;
}

// `let pat = scrutinee` in a condition. The scrutinee binds tighter than
// `&&`: `let A = b && c` chains `let A = b` with `c`.
auto parse_let(ParseStream& in, Restrictions r) -> Expr* {
  if ((r & kAllowLet) == 0) {
    in.fail_here("expected expression, found `let` statement");
    return nullptr;
  }
  auto* expr = in.make<ExprLet>();
  expr->let_kw = take_token(in);
  expr->pat = parse_pat(in);
  if (expr->pat == nullptr) return nullptr;
  if (!peek_lone_eq(in)) {
    in.fail_here("expected `=`");
    return nullptr;
  }
  expr->eq = take_token(in);
  expr->expr = parse_expr_prec(in, next_prec(Prec::And), r & ~kStmtExpr);
  return expr->expr != nullptr ? expr : nullptr;
}

// `builtin # name(args)`: compiler built-ins such as `offset_of`, kept raw.
auto parse_builtin(ParseStream& in) -> Expr* {
  const Token* start = in.position();
  take_op(in, 2);
  Ident name;
  if (!in.expect_ident(name)) return nullptr;
  if (!in.peek_group(Delimiter::Parenthesis)) {
    in.fail_here("expected `(`");
    return nullptr;
  }
  skip_tree(in);
  return make_verbatim(in, start);
}

// `do yeet value`, kept raw.
auto parse_yeet(ParseStream& in) -> Expr* {
  const Token* start = in.position();
  take_op(in, 2);
  Expr* operand = nullptr;
  if (!parse_optional_operand(in, operand)) return nullptr;
  return make_verbatim(in, start);
}

// `try bikeshed Type { ... }` (a try block with its type), kept raw.
auto parse_typed_try(ParseStream& in) -> Expr* {
  const Token* start = in.position();
  take_op(in, 2);
  if (parse_type(in) == nullptr || parse_block(in) == nullptr) return nullptr;
  return make_verbatim(in, start);
}

auto parse_infer(ParseStream& in) -> Expr* {
  auto* expr = in.make<ExprInfer>();
  expr->underscore = take_token(in);
  return expr;
}

// An operand starting with a keyword (the token's number in kKeywords).
auto parse_keyword_operand(ParseStream& in, uint8_t keyword, Restrictions r)
    -> Expr* {
  switch (keyword) {
    case keyword_of("async"):
      return peek_async_block(in) ? parse_async_block(in)
                                  : parse_closure(in, r);
    case keyword_of("break"):
      return parse_break(in, r);
    case keyword_of("become"):
      return parse_become(in);
    case keyword_of("continue"):
      return parse_continue(in);
    case keyword_of("const"):
      if (peek_closure_after(in, 1)) return parse_closure(in, r);
      return parse_const_block(in);
    case keyword_of("crate"):
    case keyword_of("self"):
    case keyword_of("super"):
    case keyword_of("Self"):
      return parse_path_expr(in, r);
    case keyword_of("do"):
      if (token_at(in, 1).keyword() == keyword_of("yeet"))
        return parse_yeet(in);
      break;
    case keyword_of("false"):
    case keyword_of("true"):
      return parse_lit(in);
    case keyword_of("for"):
      return peek_closure_binder(in) ? parse_closure(in, r)
                                     : parse_for(in, nullptr);
    case keyword_of("gen"):
      if (peek_async_block(in)) return parse_async_block(in);
      break;
    case keyword_of("if"):
      return parse_if(in);
    case keyword_of("let"):
      return parse_let(in, r);
    case keyword_of("loop"):
      return parse_loop(in, nullptr);
    case keyword_of("match"):
      return parse_match(in);
    case keyword_of("move"):
    case keyword_of("static"):
      return parse_closure(in, r);
    case keyword_of("return"):
      return parse_return(in);
    case keyword_of("try"):
      if (token_at(in, 1).is_open(Delimiter::Brace)) {
        return parse_try_block(in);
      }
      if (token_at(in, 1).keyword() == keyword_of("bikeshed"))
        return parse_typed_try(in);
      break;
    case keyword_of("unsafe"):
      return parse_unsafe_block(in);
    case keyword_of("use"):
      if (peek_closure_after(in, 1)) return parse_closure(in, r);
      break;
    case keyword_of("while"):
      return parse_while(in, nullptr);
    case keyword_of("yield"):
      return parse_yield(in);
    case keyword_of("_"):
      return parse_infer(in);
    default:
      break;
  }
  in.fail_here("expected expression");
  return nullptr;
}

// The operand of a postfix chain.
auto parse_operand(ParseStream& in, Restrictions r) -> Expr* {
  const Token& t = in.peek();
  switch (t.kind()) {
    case TokenKind::Literal:
      return parse_lit(in);
    case TokenKind::Open:
      switch (t.delimiter()) {
        case Delimiter::Parenthesis:
          return parse_paren_or_tuple(in);
        case Delimiter::Bracket:
          return parse_array(in);
        case Delimiter::Brace:
          return parse_block_expr(in, nullptr);
        case Delimiter::None:
          if (in.peek_lifetime()) return parse_labeled(in);
          return parse_group(in, r);
      }
      break;
    case TokenKind::Punct:
      if (t.is_punct('|')) return parse_closure(in, r);
      if (in.peek_lifetime()) return parse_labeled(in);
      if (t.is_punct('<') || peek_punct_at(in, "::")) {
        return parse_path_expr(in, r);
      }
      break;
    case TokenKind::Ident:
      if (in.peek_ident()) {  // a name, not a keyword
        if (peek_builtin(in)) {
          return parse_builtin(in);
        }
        return parse_path_expr(in, r);
      }
      return parse_keyword_operand(in, t.keyword(), r);
    default:
      break;
  }
  in.fail_here("expected expression");
  return nullptr;
}

// ------------------------------------------------------ postfix chains

// The member after `.`: `.await`, `.name`, `.name::<T>(args)`, `.0`;
// postfix `.match {}`, `.use` and `.yield` keep the whole chain raw. `dot`
// is Absent after a tuple index written `0.` (`x.0. await`), whose literal
// holds the dot.
auto parse_member(ParseStream& in, Expr* base, Token dot, const Token* start)
    -> Expr* {
  if (peek_edition_keyword(in, "await")) {
    auto* await = in.make<ExprAwait>();
    await->base = base;
    await->dot = dot;
    await->await_kw = take_token(in);
    return await;
  }
  switch (in.peek().keyword()) {
    case keyword_of("match"):
      if (!token_at(in, 1).is_open(Delimiter::Brace)) break;
      take_token(in);
      skip_tree(in);
      return make_verbatim(in, start);
    case keyword_of("use"):
    case keyword_of("yield"):
      take_token(in);
      return make_verbatim(in, start);
    default:
      break;
  }
  if (in.peek_literal() && dot.present()) {
    auto* field = in.make<ExprField>();
    field->base = base;
    field->dot = dot;
    field->member_index = take_token(in);
    if (!field->member_index.text().ends_with('.')) return field;
    return parse_member(in, field, Token{}, start);
  }
  // A field or method name is a path segment's (`x.self` included).
  if (!detail::peek_segment_ident(in)) {
    in.fail_here(dot.present() ? "expected identifier or tuple index"
                               : "expected identifier");
    return nullptr;
  }
  Ident name = in.take_any_ident();
  AngleBracketedArgs* turbofish = nullptr;
  if (peek_punct_at(in, "::") && token_at(in, 2).is_punct('<')) {
    Op2 colon2 = take_pair(in);
    turbofish = parse_angle_bracketed_args(in, colon2);
    if (turbofish == nullptr) return nullptr;
  }
  if (in.peek_group(Delimiter::Parenthesis)) {
    auto* call = in.make<ExprMethodCall>();
    call->receiver = base;
    call->dot = dot;
    call->method = name;
    call->turbofish = turbofish;
    ParseStream args = in.take_group(call->paren_open, call->paren_close);
    return parse_expr_list(args, call->args) ? call : nullptr;
  }
  if (turbofish != nullptr) {
    in.fail_here("expected `(`");
    return nullptr;
  }
  auto* field = in.make<ExprField>();
  field->base = base;
  field->dot = dot;
  field->member = name;
  return field;
}

// Calls, indexing, `?` and `.` members after `expr`, whose tokens began at
// `start`, in a loop: a chain, which costs no nesting depth. After a
// block-like expression in statement position only `.` and `?` continue:
// `match x {} (a)` is two statements.
auto parse_postfix_rest(ParseStream& in, Expr* expr, const Token* start,
                        Restrictions r) -> Expr* {
  for (;;) {
    const Token& t = in.peek();
    if (t.is_punct('?')) {
      auto* try_expr = in.make<ExprTry>();
      try_expr->expr = expr;
      try_expr->question = take_token(in);
      expr = try_expr;
      continue;
    }
    if (t.is_punct('.') && !peek_punct_at(in, "..")) {
      expr = parse_member(in, expr, take_token(in), start);
      if (expr == nullptr) return nullptr;
      continue;
    }
    if ((r & kStmtExpr) != 0 && is_block_like(expr)) return expr;
    bool call = t.is_open(Delimiter::Parenthesis);
    if (!call && !t.is_open(Delimiter::Bracket)) return expr;
    if (call) {
      auto* call = in.make<ExprCall>();
      call->func = expr;
      ParseStream args = in.take_group(call->paren_open, call->paren_close);
      if (!parse_expr_list(args, call->args)) return nullptr;
      expr = call;
    } else {
      auto* index = in.make<ExprIndex>();
      index->expr = expr;
      ParseStream inner =
          in.take_group(index->bracket_open, index->bracket_close);
      if (!parse_group_rest(inner, index->index)) return nullptr;
      expr = index;
    }
  }
}

auto parse_postfix(ParseStream& in, Attrs&& attrs, Restrictions r) -> Expr* {
  const Token* start = in.position();
  Expr* operand = parse_operand(in, r);
  if (operand == nullptr) return nullptr;
  Expr* expr = parse_postfix_rest(in, operand, start, r);
  if (expr == nullptr || attrs.empty()) return expr;
  return prepend_attrs(in, expr, syntax::move(attrs)) ? expr : nullptr;
}

// ------------------------------------------------------ prefix operators

// The operand of a prefix operator: attributes, then a range or another
// unary expression.
auto parse_unary_operand(ParseStream& in, Restrictions r) -> Expr* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  Attrs attrs;
  if (!parse_outer_attrs_if_any(in, attrs)) return nullptr;
  if (peek_range_start(in))
    return parse_prefix_range(in, syntax::move(attrs), r);
  return parse_unary(in, syntax::move(attrs), r);
}

// `&x`, `&mut x`, `&raw const x`, `&raw mut x`; `&pin mut x` and
// `&pin const x` (pinned references) kept raw.
auto parse_borrow(ParseStream& in, Attrs&& attrs, Restrictions r) -> Expr* {
  const Token* start = in.position();
  Token amp = take_token(in);
  uint8_t after = token_at(in, 1).keyword();
  bool mutability_follows =
      after == keyword_of("const") || after == keyword_of("mut");
  if (in.peek_keyword("raw") && mutability_follows) {
    auto* raw = in.make<ExprRawAddr>();
    raw->attrs = syntax::move(attrs);
    raw->and_token = amp;
    raw->raw_kw = take_token(in);
    raw->mutability = take_token(in);
    raw->expr = parse_unary_operand(in, r);
    return raw->expr != nullptr ? raw : nullptr;
  }
  if (in.peek_keyword("pin") && mutability_follows) {
    take_op(in, 2);
    if (parse_unary_operand(in, r) == nullptr) return nullptr;
    Expr* verbatim = make_verbatim(in, start);
    return prepend_attrs(in, verbatim, syntax::move(attrs)) ? verbatim
                                                            : nullptr;
  }
  auto* ref = in.make<ExprReference>();
  ref->attrs = syntax::move(attrs);
  ref->and_token = amp;
  ref->mut_kw = in.eat_keyword("mut");
  ref->expr = parse_unary_operand(in, r);
  return ref->expr != nullptr ? ref : nullptr;
}

auto parse_unary(ParseStream& in, Attrs&& attrs, Restrictions r) -> Expr* {
  const Token& t = in.peek();
  if (t.is_punct('!') || t.is_punct('-') || t.is_punct('*')) {
    auto* unary = in.make<ExprUnary>();
    unary->attrs = syntax::move(attrs);
    unary->op = take_token(in);
    unary->expr = parse_unary_operand(in, r);
    return unary->expr != nullptr ? unary : nullptr;
  }
  if (t.is_punct('&')) return parse_borrow(in, syntax::move(attrs), r);
  return parse_postfix(in, syntax::move(attrs), r);
}

// --------------------------------------------------------- attributes

}  // namespace

// ------------------------------------------------------ shared helpers

auto peek_lone_colon(const ParseStream& in, size_t n) -> bool {
  // A punctuation token is one tree: the next tree is the next character.
  const Token& t = token_at(in, n);
  return t.is_punct(':') &&
         !(t.spacing() == Spacing::Joint && token_at(in, n + 1).is_punct(':'));
}

auto peek_builtin(const ParseStream& in) -> bool {
  return in.peek().is_keyword("builtin") && token_at(in, 1).is_punct('#');
}

auto speculate_path(ParseStream& in, bool commit) -> Path* {
  Speculation attempt(in);
  Path* path = parse_path(attempt.stream(), PathStyle::Expr);
  if (path != nullptr && commit) {
    attempt.commit(in);
  } else {
    attempt.roll_back();
  }
  return path;
}

auto peek_lone_eq(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  if (!t.is_punct('=')) return false;
  if (t.spacing() == Spacing::Alone) return true;
  const Token& next = in.peek(1);
  return !next.is_punct('=') && !next.is_punct('>');
}

auto take_token(ParseStream& in) -> Token { return in.take(); }

void skip_tree(ParseStream& in) {
  if (in.peek().kind() != TokenKind::Open) {
    in.take();
    return;
  }
  Token open;
  Token close;
  in.take_group(open, close);
}

auto parse_outer_attrs_after_hash(ParseStream& in, Attrs& attrs) -> bool {
  return !peek_outer_attr(in) || parse_outer_attrs(in, attrs);
}

auto eat_capture(ParseStream& in) -> Token {
  Token capture = in.eat_keyword("move");
  return capture.present() ? capture : in.eat_keyword("use");
}

auto parse_expr_with_attrs(ParseStream& in, Attrs&& attrs, Prec min,
                           Restrictions r) -> Expr* {
  if (peek_range_start(in))
    return parse_prefix_range(in, syntax::move(attrs), r);
  Expr* lhs = parse_unary(in, syntax::move(attrs), r);
  if (lhs == nullptr) return nullptr;
  return parse_binary_rest(in, lhs, min, r);
}

auto parse_expr_prec(ParseStream& in, Prec min, Restrictions r) -> Expr* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  Attrs attrs;
  if (!parse_outer_attrs_if_any(in, attrs)) return nullptr;
  return parse_expr_with_attrs(in, syntax::move(attrs), min, r);
}

auto parse_expr_after_operand(ParseStream& in, Expr* operand,
                              const Token* start, Attrs&& attrs, Restrictions r)
    -> Expr* {
  Expr* expr = parse_postfix_rest(in, operand, start, r);
  if (expr == nullptr) return nullptr;
  if (!attrs.empty() && !prepend_attrs(in, expr, syntax::move(attrs))) {
    return nullptr;
  }
  return parse_binary_rest(in, expr, Prec::Lowest, r);
}

namespace {

// Membership in a set of words of kKeywords, by the word's number.
struct KeywordSet {
  bool has[kKeywordCount];
};

// Keywords that can start an expression.
inline constexpr KeywordSet kExprKeywords = [] {
  KeywordSet set{};
  const char* const words[] = {
      "self",   "Self",  "super",    "crate", "async",  "do",   "box",
      "break",  "const", "continue", "false", "for",    "gen",  "if",
      "let",    "loop",  "match",    "move",  "return", "true", "try",
      "unsafe", "while", "yield",    "safe",  "static",
  };
  for (const char* word : words) {
    uint8_t number = keyword_number_of(word);
    if (number == 0) the_word_is_not_in_kKeywords();
    set.has[number] = true;
  }
  return set;
}();

}  // namespace

auto can_begin_expr(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  switch (t.kind()) {
    case TokenKind::Literal:
    case TokenKind::Open:
      return true;
    case TokenKind::Ident: {
      // A name, or a keyword that starts an expression.
      return in.peek_ident() || kExprKeywords.has[t.keyword()];
    }
    case TokenKind::Punct:
      switch (t.ch()) {
        case '!':
        case '-':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#':
          return true;
        case '\'':
          return in.peek_lifetime();
        case ':':
          return peek_punct_at(in, "::");
        case '.':
          return peek_punct_at(in, "..");
        default:
          return false;
      }
    default:
      return false;
  }
}

auto peek_edition_keyword(const ParseStream& in, KeywordName word, size_t n)
    -> bool {
  // Reserved from kKeywords' edition on (ParseStream::is_keyword).
  uint8_t since = kKeywords[word.number()].reserved;
  return in.peek_keyword(word, n) && since != 0 &&
         static_cast<uint8_t>(in.state().edition()) + 1 >= since;
}

auto peek_outer_attr(const ParseStream& in) -> bool {
  return in.peek().is_punct('#') && token_at(in, 1).is_open(Delimiter::Bracket);
}

auto peek_macro_bang(const ParseStream& in, size_t n) -> bool {
  return token_at(in, n).is_punct('!') && !peek_punct_at(in, "!=", n);
}

auto parse_path_operand(ParseStream& in, QSelf* qself, Path* path,
                        Restrictions r) -> Expr* {
  if (in.peek_group(Delimiter::Brace) && (r & kNoStruct) == 0) {
    return parse_struct(in, qself, path);
  }
  auto* expr = in.make<ExprPath>();
  expr->qself = qself;
  expr->path = path;
  return expr;
}

// Read from nodes.def: a node's field named `attrs` (an Attrs wherever it
// appears). The preprocessor tells that name from the others, so the
// compiler sees one `return` per node that has the field and asks no
// template about any node type.
#define ATTRS_PROBE_attrs ~, 1
#define ATTRS_SECOND(a, b, ...) b
#define ATTRS_IS_NAMED_(...) ATTRS_SECOND(__VA_ARGS__, 0, ~)
#define ATTRS_IS_NAMED(name) ATTRS_IS_NAMED_(ATTRS_PROBE_##name)
#define ATTRS_WHEN_0(...)
#define ATTRS_WHEN_1(...) __VA_ARGS__
#define ATTRS_WHEN_(bit) ATTRS_WHEN_##bit
#define ATTRS_WHEN(bit) ATTRS_WHEN_(bit)
auto attrs_of(Node* node) -> Attrs* {
  switch (node->kind) {
#define NODE(Name, snake, Category) \
  case NodeKind::Name: {            \
    [[maybe_unused]] auto* self = static_cast<Name*>(node);
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) ATTRS_WHEN(ATTRS_IS_NAMED(name))(return &self->name;)
#define END       \
  return nullptr; \
  }
#include "syntax/nodes.def"
  }
  return nullptr;
}
#undef ATTRS_PROBE_attrs
#undef ATTRS_SECOND
#undef ATTRS_IS_NAMED_
#undef ATTRS_IS_NAMED
#undef ATTRS_WHEN_0
#undef ATTRS_WHEN_1
#undef ATTRS_WHEN_
#undef ATTRS_WHEN

auto prepend_attrs(const ParseStream& in, Node* node, Attrs&& attrs) -> bool {
  Attrs* slot = attrs_of(node);
  if (slot == nullptr) {
    in.fail_here("attributes are not allowed here");
    return false;
  }
  attrs.append(in.arena(), *slot);
  *slot = syntax::move(attrs);
  return true;
}

}  // namespace exprs

using namespace exprs;

auto parse_expr(ParseStream& in) -> Expr* {
  return parse_expr_prec(in, Prec::Lowest, kNoRestrictions);
}

auto parse_expr_no_struct(ParseStream& in) -> Expr* {
  return parse_expr_prec(in, Prec::Lowest, kNoStruct);
}

auto parse_const_arg(ParseStream& in) -> Expr* {
  const Token& t = in.peek();
  if (t.kind() == TokenKind::Literal || t.keyword() == keyword_of("true") ||
      t.keyword() == keyword_of("false")) {
    return parse_lit(in);
  }
  if (t.is_punct('-')) {
    auto* neg = in.make<ExprUnary>();
    neg->op = take_token(in);
    if (!in.peek_literal()) {
      in.fail_here("expected literal");
      return nullptr;
    }
    neg->expr = parse_lit(in);
    return neg;
  }
  if (peek_block(in)) {
    return parse_block_expr(in, nullptr);
  }
  if (t.is_open(Delimiter::None)) return parse_group_expr(in);
  if (in.peek_ident()) {
    auto* path = in.make<ExprPath>();
    path->path = parse_path(in, PathStyle::Expr);
    return path->path != nullptr ? path : nullptr;
  }
  in.fail_here(
      "expected a literal, a block or an identifier as a const argument");
  return nullptr;
}

}  // namespace syntax
