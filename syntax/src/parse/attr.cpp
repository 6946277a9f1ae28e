// Attributes, visibility and the rest of a macro invocation after its path.
#include "types_internal.h"

namespace syntax {

namespace {

auto peek_outer_attr(const ParseStream& in) -> bool {
  return in.peek().is_punct('#') &&
         detail::token_at(in, 1).is_open(Delimiter::Bracket);
}

auto peek_inner_attr(const ParseStream& in) -> bool {
  return in.peek().is_punct('#') && detail::token_at(in, 1).is_punct('!') &&
         detail::token_at(in, 2).is_open(Delimiter::Bracket);
}

// What follows an attribute's path: nothing, a delimited group, or `=` and
// an expression, all kept raw; the scope must end there.
auto parse_attr_input(ParseStream& in, TokenList& out) -> bool {
  if (in.is_empty()) return true;
  if (in.peek().is_punct('=')) {
    out.push_back(in.arena(), in.take());
    if (in.is_empty()) {
      in.fail_here("expected expression");
      return false;
    }
    in.take_rest(out);
    return true;
  }
  const Token& t = in.peek();
  if (t.kind() == TokenKind::Open && t.delimiter() != Delimiter::None) {
    in.take_tree(out);
    return in.expect_end();
  }
  in.fail_here("expected one of: `=`, `(`, `[`, `{`");
  return false;
}

// `path input`, or the invisible group of a `$m:meta` fragment holding it.
// A fragment that is itself `unsafe(..)` stays raw in `input`, with no path.
auto parse_meta(ParseStream& in, Attribute& attr) -> bool {
  if (in.peek_group(Delimiter::None) &&
      detail::token_at(in, 1).kind() == TokenKind::Absent) {
    ParseStream fork = in;
    Token open;
    Token close;
    ParseStream inner = fork.take_group(open, close);
    if (inner.peek_keyword("unsafe")) {
      in.take_rest(attr.input);
      return true;
    }
    if (!inner.peek_group(Delimiter::None)) {
      in.advance_to(fork);
      attr.meta_open = open;
      attr.meta_close = close;
      return parse_meta(inner, attr);
    }
  }
  attr.path = parse_path(in, PathStyle::Mod);
  return attr.path != nullptr && parse_attr_input(in, attr.input);
}

// The bracket group of `#[..]` or `#![..]`, the `#` (and `!`) already taken.
auto parse_attr_brackets(ParseStream& in, Attribute* attr) -> Attribute* {
  ParseStream inner = in.take_group(attr->bracket_open, attr->bracket_close);
  if (inner.peek_keyword("unsafe") &&
      detail::token_at(inner, 1).is_open(Delimiter::Parenthesis)) {
    attr->unsafe_kw = inner.take();
    ParseStream body = inner.take_group(attr->unsafe_open, attr->unsafe_close);
    if (!parse_meta(body, *attr) || !inner.expect_end()) return nullptr;
    return attr;
  }
  return parse_meta(inner, *attr) ? attr : nullptr;
}

// The visibility inside a `$vis` fragment's invisible group, which may be
// empty. Anything else in the group is no visibility: nothing is taken.
auto parse_grouped_visibility(ParseStream& in, Visibility* vis) -> Visibility* {
  Speculation attempt(in);
  Token open;
  Token close;
  ParseStream inner = attempt.stream().take_group(open, close);
  if (!inner.is_empty() && !inner.peek_keyword("pub")) return vis;
  Visibility* grouped = parse_visibility(inner);
  if (grouped == nullptr || !inner.is_empty()) return vis;
  attempt.commit(in);
  grouped->group_open = open;
  grouped->group_close = close;
  return grouped;
}

// `crate`, `self` or `super` alone in `pub(..)`.
auto peek_restriction_keyword(const ParseStream& in) -> bool {
  return (in.peek_keyword("crate") || in.peek_keyword("self") ||
          in.peek_keyword("super")) &&
         detail::token_at(in, 1).kind() == TokenKind::Absent;
}

}  // namespace

auto parse_outer_attrs(ParseStream& in, Attrs& out) -> bool {
  while (peek_outer_attr(in)) {
    Attribute* attr = parse_outer_attr(in);
    if (attr == nullptr) return false;
    out.push_back(in.arena(), attr);
  }
  return true;
}

auto parse_inner_attrs(ParseStream& in, Attrs& out) -> bool {
  while (peek_inner_attr(in)) {
    auto* attr = in.make<Attribute>();
    attr->pound = in.take();
    attr->bang = in.take();
    if (parse_attr_brackets(in, attr) == nullptr) return false;
    out.push_back(in.arena(), attr);
  }
  return true;
}

auto parse_outer_attr(ParseStream& in) -> Attribute* {
  auto* attr = in.make<Attribute>();
  if (!in.expect_punct1('#', attr->pound)) return nullptr;
  if (!in.peek_group(Delimiter::Bracket)) {
    in.fail_here("expected `[`");
    return nullptr;
  }
  return parse_attr_brackets(in, attr);
}

auto parse_visibility(ParseStream& in) -> Visibility* {
  auto* vis = in.make<Visibility>();
  if (in.peek_group(Delimiter::None)) return parse_grouped_visibility(in, vis);
  if (!in.peek_keyword("pub")) return vis;
  vis->pub_kw = in.take();
  if (!in.peek_group(Delimiter::Parenthesis)) return vis;
  // `pub (crate::T)` in a tuple struct is `pub` and a type: only `crate`,
  // `self` or `super` alone, or `in path`, restrict the visibility.
  ParseStream fork = in;
  Token open;
  Token close;
  ParseStream inner = fork.take_group(open, close);
  bool in_path = inner.peek_keyword("in");
  if (!in_path && !peek_restriction_keyword(inner)) return vis;
  in.advance_to(fork);
  vis->paren_open = open;
  vis->paren_close = close;
  vis->in_kw = inner.eat_keyword("in");
  vis->path = parse_path(inner, PathStyle::Mod);
  if (vis->path == nullptr || !inner.expect_end()) return nullptr;
  return vis;
}

auto parse_macro_rest(ParseStream& in, Path* path) -> Macro* {
  auto* mac = in.make<Macro>();
  mac->path = path;
  if (!in.expect_punct1('!', mac->bang)) return nullptr;
  bool macro_rules = path != nullptr && !present(path->leading_colon) &&
                     !path->group_open.present() &&
                     path->segments.size() == 1 &&
                     path->segments[0]->arguments == nullptr &&
                     path->segments[0]->ident.is("macro_rules");
  if (macro_rules && in.peek_any_ident()) mac->ident = in.take_any_ident();
  const Token& t = in.peek();
  if (t.kind() != TokenKind::Open || t.delimiter() == Delimiter::None) {
    in.fail_here("expected one of: `(`, `[`, `{`");
    return nullptr;
  }
  ParseStream inner = in.take_group(mac->delim_open, mac->delim_close);
  inner.take_rest(mac->tokens);
  return mac;
}

}  // namespace syntax
