// Paths in their three styles, qualified paths and generic arguments.
#include "types_internal.h"

namespace syntax {

namespace detail {

auto is_segment_ident(const ParseStream& in, const Token& t) -> bool {
  if (t.is_ident() && !t.is_reserved(in.state().edition())) return true;
  switch (t.keyword()) {
    case keyword_of("self"):
    case keyword_of("super"):
    case keyword_of("crate"):
    case keyword_of("Self"):
      return true;
    default:
      return false;
  }
}

auto peek_segment_ident(const ParseStream& in, size_t n) -> bool {
  return is_segment_ident(in, in.peek(n));
}

auto peek_const_arg(const ParseStream& in) -> bool {
  const Token& t = in.peek();
  return t.kind() == TokenKind::Literal || t.is_punct('-') ||
         t.is_open(Delimiter::Brace) || t.keyword() == keyword_of("true") ||
         t.keyword() == keyword_of("false");
}

}  // namespace detail

namespace {

using detail::peek_const_arg;
using detail::peek_segment_ident;

// In a type path `<` opens generic arguments, except as part of `<=` and
// `<<=`: `x as usize <= y` compares.
auto peek_type_args_lt(const ParseStream& in, size_t n) -> bool {
  if (!in.peek(n).is_punct('<')) return false;
  return !in.peek_punct("<=", n) && !in.peek_punct("<<=", n);
}

// The generic arguments a segment takes in `style`, if any follow.
auto parse_segment_args(ParseStream& in, PathStyle style, PathArguments*& out)
    -> bool {
  if (style == PathStyle::Mod) return true;
  bool colon2 = in.peek_punct("::");
  size_t at = colon2 ? 2 : 0;
  bool angle = style == PathStyle::Type ? peek_type_args_lt(in, at)
                                        : colon2 && in.peek(at).is_punct('<');
  bool paren =
      style == PathStyle::Type && in.peek_group(Delimiter::Parenthesis, at);
  if (!angle && !paren) return true;
  Op2 sep = colon2 ? in.eat_punct2("::") : Op2{};
  if (angle) {
    out = parse_angle_bracketed_args(in, sep);
  } else {
    out = detail::parse_parenthesized_args(in, sep);
  }
  return out != nullptr;
}

// `seg::seg::...` into `path`, which may already hold a leading `::`.
auto parse_segments(ParseStream& in, PathStyle style, Path& path) -> bool {
  for (;;) {
    if (!peek_segment_ident(in)) {
      in.fail_here("expected identifier");
      return false;
    }
    auto* segment = in.make<PathSegment>();
    segment->ident = Ident{in.take()};
    if (!parse_segment_args(in, style, segment->arguments)) return false;
    path.segments.pairs.push_back(in.arena(), {segment, Op2{}});
    if (!in.peek_punct("::")) return true;
    path.segments.pairs.back().sep = in.eat_punct2("::");
  }
}

auto parse_generic_arg(ParseStream& in) -> GenericArgument* {
  // `'a + Trait` is a (bare trait object) type.
  if (size_t trees = in.lifetime_trees();
      trees != 0 && !in.peek(trees).is_punct('+')) {
    auto* arg = in.make<GenericArgLifetime>();
    in.expect_lifetime(arg->lifetime);
    return arg;
  }
  if (peek_const_arg(in)) return detail::make_const_arg(in);
  Type* ty = nullptr;
  if (in.peek().is_open(Delimiter::None)) {
    GenericArgument* const_arg = nullptr;
    ty = detail::parse_fragment_arg_type(in, const_arg);
    if (ty == nullptr) return const_arg;
  } else {
    ty = parse_type(in);
    if (ty == nullptr) return nullptr;
  }
  if (in.peek().is_punct('=') || in.peek().is_punct(':')) {
    return detail::parse_assoc_item_arg(in, ty);
  }
  auto* arg = in.make<GenericArgType>();
  arg->ty = ty;
  return arg;
}

}  // namespace

auto detail::make_const_arg(ParseStream& in) -> GenericArgument* {
  auto* arg = in.make<GenericArgConst>();
  arg->expr = parse_const_arg(in);
  return arg->expr != nullptr ? arg : nullptr;
}

auto detail::parse_plain_path(ParseStream& in, PathStyle style) -> Path* {
  auto* path = in.make<Path>();
  path->leading_colon = in.eat_punct2("::");
  if (!parse_segments(in, style, *path)) return nullptr;
  return path;
}

auto parse_path(ParseStream& in, PathStyle style) -> Path* {
  if (in.peek().is_open(Delimiter::None)) {
    return detail::parse_grouped_path(in, style);
  }
  return detail::parse_plain_path(in, style);
}

auto parse_qualified_path(ParseStream& in, PathStyle style, QSelf*& qself)
    -> Path* {
  qself = nullptr;
  if (!in.peek().is_punct('<')) return parse_path(in, style);
  QSelf* q = detail::parse_qself(in);
  if (q == nullptr) return nullptr;
  Path* path = detail::parse_plain_path(in, style);
  if (path == nullptr) return nullptr;
  qself = q;
  return path;
}

// Nesting through arguments passes parse_type or the expression parser,
// which count it, except for constraints (`Tr<A: Tr<A: ..>>`), counted
// there: each level of `Vec<Vec<u8>>` costs one level of depth, not two.
auto parse_angle_bracketed_args(ParseStream& in, const Op2& colon2)
    -> AngleBracketedArgs* {
  auto* args = in.make<AngleBracketedArgs>();
  args->colon2 = colon2;
  if (!in.expect_punct1('<', args->lt) ||
      !parse_comma_list<parse_generic_arg>(in, args->args, '>')) {
    return nullptr;
  }
  args->gt = in.take();
  return args;
}

}  // namespace syntax
