// Patterns: bindings, wildcards, literals and ranges, paths, tuples, tuple
// structs, structs, slices, references, boxes, or-patterns, const blocks,
// macros, and the invisible groups of `$p:pat` fragments.
//
// Identifier or path: a lone identifier is a binding (`x`, `mut x`,
// `x @ p`); an identifier followed by `::`, `(`, `{`, `!` or a range
// operator starts a path (`A::B`, `S(..)`, `S { .. }`, `m!()`, `A..=B`), as
// are `<`, `::` and the keywords `self`, `Self`, `super`, `crate`.
//
// Range bounds are expressions of a restricted shape, built here rather than
// by the expression parser: a literal (ExprLit), `-literal` (ExprUnary), a
// path (ExprPath), a const block (ExprConst), or an invisible group around
// one of them (ExprGroup).
#include "types_internal.h"

namespace syntax {

namespace {

auto parse_alternatives(ParseStream& in) -> Pat*;
auto parse_single(ParseStream& in) -> Pat*;

// The tokens from `start` to here, kept as written (unstable syntax).
auto make_pat_verbatim(ParseStream& in, const Token* start) -> Pat* {
  auto* verbatim = in.make<PatVerbatim>();
  verbatim->tokens.assign(in.arena(), in.between(start));
  return verbatim;
}

// ---------------------------------------------------------------- peeks

// `..`, `..=` or `...`: the three range operators (two of them are also the
// start of a rest pattern or a range-to pattern).
auto peek_range_op(const ParseStream& in, size_t n = 0) -> bool {
  return detail::peek_punct_at(in, "..", n);
}

auto peek_path_start(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  if (t.is_punct(':')) return detail::peek_punct_at(in, "::");
  return t.is_punct('<') || detail::is_segment_ident(in, t);
}

// `const { ... }`, as opposed to a `const` item.
auto peek_const_block(const ParseStream& in) -> bool {
  return in.peek_keyword("const") &&
         detail::token_at(in, 1).is_open(Delimiter::Brace);
}

auto peek_literal_start(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  return t.kind() == TokenKind::Literal || t.is_punct('-') ||
         t.keyword() == keyword_of("true") ||
         t.keyword() == keyword_of("false");
}

// Whether a range bound can start here: after `..` this tells a range-to
// pattern (`..5`) from a rest pattern (`..`), and after a start bound a
// closed range (`1..5`) from a range-from pattern (`1..`).
auto peek_bound_start(const ParseStream& in) -> bool {
  return peek_literal_start(in) || peek_path_start(in) ||
         peek_const_block(in) || in.peek_group(Delimiter::None);
}

// ------------------------------------------------------------ range bounds

auto parse_bound(ParseStream& in) -> Expr*;

auto take_literal(ParseStream& in) -> Expr* {
  auto* lit = in.make<ExprLit>();
  lit->lit = in.take();
  return lit;
}

// A literal, `true`, `false`, or `-` and a literal.
auto parse_literal_bound(ParseStream& in) -> Expr* {
  if (in.peek(0).is_punct('-')) {
    auto* neg = in.make<ExprUnary>();
    neg->op = in.take();
    if (in.peek_group(Delimiter::None)) {
      neg->expr = parse_bound(in);
    } else if (in.peek_literal()) {
      neg->expr = take_literal(in);
    } else {
      in.fail_here("expected literal");
      return nullptr;
    }
    return neg->expr != nullptr ? neg : nullptr;
  }
  if (!in.peek_literal() && !in.peek_keyword("true") &&
      !in.peek_keyword("false")) {
    in.fail_here("expected literal");
    return nullptr;
  }
  return take_literal(in);
}

auto parse_path_bound(ParseStream& in) -> Expr* {
  auto* path = in.make<ExprPath>();
  path->path = parse_qualified_path(in, PathStyle::Expr, path->qself);
  return path->path != nullptr ? path : nullptr;
}

auto parse_const_block_bound(ParseStream& in) -> Expr* {
  auto* block = in.make<ExprConst>();
  block->const_kw = in.take();
  block->block = parse_block(in);
  return block->block != nullptr ? block : nullptr;
}

// An invisible group around a bound, as a `$lo:literal` or `$lo:expr`
// fragment leaves it.
auto parse_group_bound(ParseStream& in) -> Expr* {
  auto* group = in.make<ExprGroup>();
  ParseStream inner = in.take_group(group->group_open, group->group_close);
  group->expr = parse_bound(inner);
  if (group->expr == nullptr || !inner.expect_end()) return nullptr;
  return group;
}

auto parse_bound(ParseStream& in) -> Expr* {
  DepthGuard depth(in);
  if (!depth) return nullptr;
  if (in.peek_group(Delimiter::None)) return parse_group_bound(in);
  if (peek_const_block(in)) return parse_const_block_bound(in);
  if (peek_path_start(in)) return parse_path_bound(in);
  if (peek_literal_start(in)) return parse_literal_bound(in);
  in.fail_here("expected range pattern bound");
  return nullptr;
}

// The operator and end of a range whose start (possibly null, for `..=b`)
// was parsed already.
auto parse_range_rest(ParseStream& in, Expr* start) -> Pat* {
  auto* range = in.make<PatRange>();
  range->start = start;
  StringView op = detail::peek_punct_at(in, "..=")   ? "..="
                  : detail::peek_punct_at(in, "...") ? "..."
                                                     : "..";
  bool inclusive = op.size() == 3;
  range->limits = in.eat_punct(op);
  if (peek_bound_start(in)) {
    range->end = parse_bound(in);
    if (range->end == nullptr) return nullptr;
  } else if (inclusive || start == nullptr) {
    in.fail_here("inclusive range with no end");
    return nullptr;
  }
  return range;
}

// A pattern that starts with a literal bound: a literal pattern or a range.
auto parse_literal_or_range(ParseStream& in) -> Pat* {
  Expr* lit = parse_literal_bound(in);
  if (lit == nullptr) return nullptr;
  if (peek_range_op(in)) return parse_range_rest(in, lit);
  auto* pat = in.make<PatLit>();
  pat->expr = lit;
  return pat;
}

auto parse_const_or_range(ParseStream& in) -> Pat* {
  if (peek_range_op(in, 2)) {
    Expr* start = parse_const_block_bound(in);
    return start != nullptr ? parse_range_rest(in, start) : nullptr;
  }
  auto* pat = in.make<PatConst>();
  pat->const_kw = in.take();
  pat->block = parse_block(in);
  return pat->block != nullptr ? pat : nullptr;
}

// `..` alone (rest), or `..b`, `..=b` (range to); `...b` is not a pattern.
auto parse_rest_or_range_to(ParseStream& in) -> Pat* {
  if (detail::peek_punct_at(in, "...")) {
    in.fail_here("range-to patterns with `...` are not allowed");
    return nullptr;
  }
  if (detail::peek_punct_at(in, "..=")) return parse_range_rest(in, nullptr);
  ParseStream after = in;
  (void)after.eat_punct2("..");
  if (peek_bound_start(after)) return parse_range_rest(in, nullptr);
  auto* rest = in.make<PatRest>();
  rest->dots = in.eat_punct2("..");
  return rest;
}

// ------------------------------------------------------------ compounds

// A pattern, or a guarded pattern `pat if cond` (guard patterns, unstable):
// those are kept as raw tokens.
auto parse_maybe_guarded(ParseStream& in) -> Pat* {
  const Token* start = in.position();
  Pat* pat = parse_alternatives(in);
  if (pat == nullptr || !in.peek_keyword("if")) return pat;
  (void)in.take();
  if (parse_expr(in) == nullptr) return nullptr;
  return make_pat_verbatim(in, start);
}

// Comma-separated patterns up to the end of a group's inner stream.
auto parse_pat_list(ParseStream& inner, PatList& out) -> bool {
  return parse_comma_list<parse_maybe_guarded>(inner, out);
}

// `(a, b)`, `(a,)`, `()`, `(..)`: a tuple; `(a)`: a parenthesized pattern.
auto parse_tuple_or_paren(ParseStream& in) -> Pat* {
  Token open, close;
  ParseStream inner = in.take_group(open, close);
  PatList elems;
  if (!parse_pat_list(inner, elems)) return nullptr;
  if (elems.size() == 1 && !elems.trailing_separator() &&
      !isa<PatRest>(elems[0])) {
    auto* paren = in.make<PatParen>();
    paren->paren_open = open;
    paren->pat = elems[0];
    paren->paren_close = close;
    return paren;
  }
  auto* tuple = in.make<PatTuple>();
  tuple->paren_open = open;
  tuple->elems = syntax::move(elems);
  tuple->paren_close = close;
  return tuple;
}

auto parse_slice(ParseStream& in) -> Pat* {
  auto* slice = in.make<PatSlice>();
  ParseStream inner = in.take_group(slice->bracket_open, slice->bracket_close);
  return parse_pat_list(inner, slice->elems) ? slice : nullptr;
}

// `ref? mut? name (@ pat)?`; the shorthand of a struct field takes no
// subpattern.
auto parse_ident_pat(ParseStream& in, bool allow_subpattern) -> PatIdent* {
  auto* pat = in.make<PatIdent>();
  pat->ref_kw = in.eat_keyword("ref");
  pat->mut_kw = in.eat_keyword("mut");
  if (!in.expect_ident(pat->ident)) return nullptr;
  if (allow_subpattern) pat->at = in.eat_punct1('@');
  if (pat->at) {
    pat->subpat = parse_pat_no_top_alt(in);
    if (pat->subpat == nullptr) return nullptr;
  }
  return pat;
}

// `mut ref x`, `mut ref mut x`, `ref pin mut x`, `mut ref pin const x`
// (unstable binding modes): bindings a PatIdent has no room for.
auto peek_raw_binding(const ParseStream& in) -> bool {
  size_t ref = in.peek_keyword("mut") ? 1 : 0;
  if (!in.peek_keyword("ref", ref)) return false;
  bool pinned = detail::peek_keyword_at(in, "pin", ref + 1) &&
                (detail::peek_keyword_at(in, "mut", ref + 2) ||
                 detail::peek_keyword_at(in, "const", ref + 2));
  return ref == 1 || pinned;
}

// A binding of peek_raw_binding, kept as raw tokens.
auto parse_raw_binding(ParseStream& in) -> Pat* {
  const Token* start = in.position();
  (void)in.eat_keyword("mut");
  (void)in.take();  // `ref`
  if (in.peek_keyword("pin")) {
    (void)in.take();
    (void)in.take();  // `mut` or `const`
  } else {
    (void)in.eat_keyword("mut");
  }
  Ident name;
  if (!in.expect_ident(name)) return nullptr;
  if (in.eat_punct1('@') && parse_pat_no_top_alt(in) == nullptr) return nullptr;
  return make_pat_verbatim(in, start);
}

// One field of a struct pattern: `name: pat`, `0: pat`, or the shorthand
// `box? ref? mut? name`, attributes first.
auto parse_field_pat(ParseStream& in, Attrs& attrs) -> FieldPat* {
  auto* field = in.make<FieldPat>();
  field->attrs = syntax::move(attrs);
  bool named = in.peek_ident() && detail::token_at(in, 1).is_punct(':') &&
               !detail::peek_punct_at(in, "::", 1);
  if (named || (in.peek_literal() && detail::token_at(in, 1).is_punct(':'))) {
    if (named) {
      field->member.token = in.take();
    } else {
      field->member_index = in.take();
    }
    field->colon = in.take();
    field->pat = parse_maybe_guarded(in);
  } else if (in.peek_keyword("box")) {
    // `box ref name` (box patterns, unstable): the shorthand in a box.
    auto* boxed = in.make<PatBox>();
    boxed->box_kw = in.take();
    boxed->pat = parse_ident_pat(in, /*allow_subpattern=*/false);
    if (boxed->pat != nullptr) field->pat = boxed;
  } else if (in.peek_ident() || in.peek_keyword("ref") ||
             in.peek_keyword("mut")) {
    field->pat = parse_ident_pat(in, /*allow_subpattern=*/false);
  } else {
    in.fail_here("expected identifier");
    return nullptr;
  }
  return field->pat != nullptr ? field : nullptr;
}

// The braces of a struct pattern: fields, then an optional `..` last.
auto parse_struct_fields(ParseStream& in, PatStruct& pat) -> bool {
  ParseStream inner = in.take_group(pat.brace_open, pat.brace_close);
  while (!inner.is_empty()) {
    Attrs attrs;
    if (!parse_outer_attrs(inner, attrs)) return false;
    if (detail::peek_punct_at(inner, "..")) {
      pat.rest = inner.make<PatRest>();
      pat.rest->attrs = syntax::move(attrs);
      pat.rest->dots = inner.eat_punct2("..");
      if (!inner.is_empty()) {
        inner.fail_here("expected `}`");
        return false;
      }
      return true;
    }
    FieldPat* field = parse_field_pat(inner, attrs);
    if (field == nullptr) return false;
    pat.fields.pairs.push_back(in.arena(), {field, Token{}});
    if (inner.is_empty()) break;
    Token comma = inner.eat_punct1(',');
    if (!comma) {
      inner.fail_here("expected `,` or `}`");
      return false;
    }
    pat.fields.pairs.back().sep = comma;
  }
  return true;
}

// What follows a path: `(..)`, `{..}`, `!(..)`, a range, or nothing.
auto parse_path_pat(ParseStream& in) -> Pat* {
  QSelf* qself = nullptr;
  Path* path = parse_qualified_path(in, PathStyle::Expr, qself);
  if (path == nullptr) return nullptr;
  if (qself == nullptr && in.peek(0).is_punct('!')) {
    auto* pat = in.make<PatMacro>();
    pat->mac = parse_macro_rest(in, path);
    return pat->mac != nullptr ? pat : nullptr;
  }
  if (in.peek_group(Delimiter::Parenthesis)) {
    auto* pat = in.make<PatTupleStruct>();
    pat->qself = qself;
    pat->path = path;
    ParseStream inner = in.take_group(pat->paren_open, pat->paren_close);
    return parse_pat_list(inner, pat->elems) ? pat : nullptr;
  }
  if (in.peek_group(Delimiter::Brace)) {
    auto* pat = in.make<PatStruct>();
    pat->qself = qself;
    pat->path = path;
    return parse_struct_fields(in, *pat) ? pat : nullptr;
  }
  if (peek_range_op(in)) {
    auto* start = in.make<ExprPath>();
    start->qself = qself;
    start->path = path;
    return parse_range_rest(in, start);
  }
  auto* pat = in.make<PatPath>();
  pat->qself = qself;
  pat->path = path;
  return pat;
}

// An invisible group: a `$p:pat` fragment (PatGroup), a path fragment that
// a tuple-struct, struct or macro pattern continues, or the start bound of a
// range.
auto parse_group_pat(ParseStream& in) -> Pat* {
  if (detail::token_at(in, 1).is_open(Delimiter::Parenthesis) ||
      detail::token_at(in, 1).is_open(Delimiter::Brace) ||
      detail::token_at(in, 1).is_punct('!')) {
    return parse_path_pat(in);
  }
  if (peek_range_op(in, 1)) {
    Expr* start = parse_group_bound(in);
    return start != nullptr ? parse_range_rest(in, start) : nullptr;
  }
  auto* group = in.make<PatGroup>();
  ParseStream inner = in.take_group(group->group_open, group->group_close);
  group->pat = parse_alternatives(inner);
  if (group->pat == nullptr || !inner.expect_end()) return nullptr;
  return group;
}

// Behind `&` and `box` a range must be parenthesized (`&(0..=9)`), except
// the legacy `a...b`.
auto parse_operand_without_range(ParseStream& in) -> Pat* {
  Pat* pat = parse_single(in);
  if (auto* range = dyn_cast<PatRange>(pat);
      range != nullptr && !range->limits[2].is_punct('.')) {
    in.fail_at(range->limits[0].span(), range->limits[0].span(),
               "the range pattern here has ambiguous interpretation");
    return nullptr;
  }
  return pat;
}

auto parse_reference_pat(ParseStream& in) -> Pat* {
  // `&pin mut x`, `&pin const x` (pinned references, unstable): kept as raw
  // tokens.
  if (detail::peek_keyword_at(in, "pin", 1) &&
      (detail::peek_keyword_at(in, "mut", 2) ||
       detail::peek_keyword_at(in, "const", 2))) {
    const Token* start = in.position();
    for (int i = 0; i < 3; ++i) (void)in.take();
    if (parse_operand_without_range(in) == nullptr) return nullptr;
    return make_pat_verbatim(in, start);
  }
  auto* pat = in.make<PatReference>();
  pat->and_token = in.take();
  pat->mut_kw = in.eat_keyword("mut");
  pat->pat = parse_operand_without_range(in);
  return pat->pat != nullptr ? pat : nullptr;
}

auto parse_box(ParseStream& in) -> Pat* {
  auto* pat = in.make<PatBox>();
  pat->box_kw = in.take();
  pat->pat = parse_operand_without_range(in);
  return pat->pat != nullptr ? pat : nullptr;
}

// A binding, unless the identifier continues into a path.
auto peek_binding(const ParseStream& in) -> bool {
  if (in.peek_keyword("ref") || in.peek_keyword("mut")) return true;
  if (!in.peek_ident()) return false;
  const Token& after = detail::token_at(in, 1);
  if (after.is_punct(':')) return !detail::peek_punct_at(in, "::", 1);
  if (after.is_punct('.')) return !peek_range_op(in, 1);
  return !after.is_punct('!') && !after.is_open(Delimiter::Parenthesis) &&
         !after.is_open(Delimiter::Brace);
}

// A pattern without top-level alternatives.
auto parse_single(ParseStream& in) -> Pat* {
  DepthGuard depth(in);
  if (!depth) return nullptr;
  const Token& next = in.peek();
  switch (next.kind()) {
    case TokenKind::Open:
      switch (next.delimiter()) {
        case Delimiter::Parenthesis:
          return parse_tuple_or_paren(in);
        case Delimiter::Bracket:
          return parse_slice(in);
        case Delimiter::None:
          return parse_group_pat(in);
        case Delimiter::Brace:
          break;
      }
      break;
    case TokenKind::Punct:
      switch (next.ch()) {
        case '&':
          return parse_reference_pat(in);
        case '.':
          if (peek_range_op(in)) return parse_rest_or_range_to(in);
          break;
        case '!': {
          // The never pattern (unstable), kept as its token.
          const Token* start = in.position();
          (void)in.take();
          return make_pat_verbatim(in, start);
        }
        case '-':
          return parse_literal_or_range(in);
        case ':':
        case '<':
          if (peek_path_start(in)) return parse_path_pat(in);
          break;
        default:
          break;
      }
      break;
    case TokenKind::Literal:
      return parse_literal_or_range(in);
    case TokenKind::Ident:
      switch (next.keyword()) {
        case keyword_of("_"): {
          auto* wild = in.make<PatWild>();
          wild->underscore = in.take();
          return wild;
        }
        case keyword_of("box"):
          return parse_box(in);
        case keyword_of("const"):
          if (peek_const_block(in)) return parse_const_or_range(in);
          break;
        case keyword_of("true"):
        case keyword_of("false"):
          return parse_literal_or_range(in);
        default:
          break;
      }
      if (peek_raw_binding(in)) return parse_raw_binding(in);
      if (peek_binding(in))
        return parse_ident_pat(in, /*allow_subpattern=*/true);
      if (peek_path_start(in)) return parse_path_pat(in);
      break;
    default:
      break;
  }
  in.fail_here("expected pattern");
  return nullptr;
}

// `|`, but not the `||` of a closure or a boolean `or`.
auto peek_vert(const ParseStream& in) -> bool {
  return in.peek(0).is_punct('|') && !detail::peek_punct_at(in, "||");
}

// Every nesting of patterns passes through parse_single, which guards the
// depth.
auto parse_alternatives(ParseStream& in) -> Pat* {
  Token leading = peek_vert(in) ? in.take() : Token();
  Pat* first = parse_single(in);
  if (first == nullptr) return nullptr;
  if (!leading && !peek_vert(in)) return first;
  auto* alternatives = in.make<PatOr>();
  alternatives->leading_vert = leading;
  auto& cases = alternatives->cases.pairs;
  for (Pat* next = first;;) {
    cases.push_back(in.arena(), {next, Token{}});
    if (!peek_vert(in)) return alternatives;
    cases.back().sep = in.take();
    next = parse_single(in);
    if (next == nullptr) return nullptr;
  }
}

}  // namespace

auto parse_pat(ParseStream& in) -> Pat* { return parse_alternatives(in); }

auto parse_pat_no_top_alt(ParseStream& in) -> Pat* { return parse_single(in); }

}  // namespace syntax
