// The rarer forms of paths and generic arguments, apart from the hot path
// parser (path.cpp): qualified self types, `Fn(A) -> B` arguments,
// associated item arguments, paths in `$path` fragments and `$x` fragments
// as generic arguments.
#include "types_internal.h"

namespace syntax::detail {

// Expects `<` to be next and takes it unchecked. For `<T as Tr>::f`, `T` becomes the type and `Tr`
// the trait path.
auto parse_qself(ParseStream& in) -> QSelf* {
  auto* q = in.make<QSelf>();
  q->lt = in.take();
  q->ty = parse_type(in);
  if (q->ty == nullptr) return nullptr;
  q->as_kw = in.eat_keyword("as");
  if (q->as_kw.present()) {
    q->trait_path = parse_path(in, PathStyle::Type);
    if (q->trait_path == nullptr) return nullptr;
  } else if (!in.peek().is_punct('>')) {
    in.fail_here("expected `as` or `>`");
    return nullptr;
  }
  if (!in.expect_punct1('>', q->gt)) return nullptr;
  // Only peeked at: parse_qualified_path goes on with parse_plain_path, which takes this `::` as
  // the path's leading colon.
  if (!in.peek_punct("::")) {
    in.fail_here("expected `::`");
    return nullptr;
  }
  return q;
}

auto parse_parenthesized_args(ParseStream& in, const Op2& colon2)
    -> ParenthesizedArgs* {
  auto* args = in.make<ParenthesizedArgs>();
  args->colon2 = colon2;
  ParseStream inner = in.take_group(args->paren_open, args->paren_close);
  // `..` spans two tokens, so nothing may stand at index 2; other contents are read as a list of
  // types.
  if (inner.peek_punct("..") && inner.peek(2).kind() == TokenKind::Absent) {
    args->dots = inner.eat_punct2("..");
  } else if (!parse_comma_list<parse_type>(inner, args->inputs)) {
    return nullptr;
  }
  // The arrow follows the group, hence `in` and not `inner`. In `Fn(A) -> B + Send` the `+ Send`
  // is left to the enclosing bounds.
  if (!parse_return_type_no_bounds(in, args->output)) return nullptr;
  return args;
}

auto parse_grouped_path(ParseStream& in, PathStyle style) -> Path* {
  Token open;
  Token close;
  ParseStream inner = in.take_group(open, close);
  Path* path = parse_plain_path(inner, style);
  // The path must fill the whole group.
  if (path == nullptr || !inner.expect_end()) return nullptr;
  path->group_open = open;
  path->group_close = close;
  return path;
}

// The name was read as a type before `=` or `:` showed up, so it is turned back here: `Item<'a>`
// gives a name and its generics, while `a::B` has two segments and is refused.
auto parse_assoc_item_arg(ParseStream& in, Type* ty) -> GenericArgument* {
  auto* type_path = dyn_cast<TypePath>(ty);
  Path* path = type_path != nullptr ? type_path->path : nullptr;
  if (path == nullptr || type_path->qself != nullptr ||
      present(path->leading_colon) || path->group_open.present() ||
      path->segments.size() != 1) {
    in.fail_here("expected `,` or `>`");
    return nullptr;
  }
  PathSegment* segment = path->segments[0];
  if (in.peek().is_punct(':')) {
    DepthGuard guard(in);
    if (!guard) return nullptr;
    auto* arg = in.make<GenericArgConstraint>();
    arg->ident = segment->ident;
    arg->generics = segment->arguments;
    arg->colon = in.take();
    // Empty bounds are allowed, so `A:` alone passes.
    if (!parse_bounds(in, arg->bounds, true)) return nullptr;
    return arg;
  }
  // The caller comes here only on `:` or `=`, so this is the `=`.
  Token eq = in.take();
  if (peek_const_arg(in)) {
    auto* arg = in.make<GenericArgAssocConst>();
    arg->ident = segment->ident;
    arg->generics = segment->arguments;
    arg->eq = eq;
    arg->expr = parse_const_arg(in);
    return arg->expr != nullptr ? arg : nullptr;
  }
  auto* arg = in.make<GenericArgAssocType>();
  arg->ident = segment->ident;
  arg->generics = segment->arguments;
  arg->eq = eq;
  arg->ty = parse_type(in);
  return arg->ty != nullptr ? arg : nullptr;
}

// A type is tried first. On a null return the caller hands on `const_arg`, itself null if the
// constant failed too.
auto parse_fragment_arg_type(ParseStream& in, GenericArgument*& const_arg)
    -> Type* {
  Speculation attempt(in);
  Type* ty = parse_type(attempt.stream());
  if (ty == nullptr) {
    attempt.roll_back();
    const_arg = make_const_arg(in);
    return nullptr;
  }
  attempt.commit(in);
  return ty;
}

}  // namespace syntax::detail
