// Traits, trait aliases, impl blocks, and the bodies that hold items.
#include "item_parts.h"

namespace syntax {

namespace items {

namespace {

// After `impl`: whether `<` opens generic parameters rather than a
// qualified self type (`impl <T as Tr>::Out {}`). The compiler's rule:
// `<>`, `<#`, `<const`, or a name or lifetime followed by `>`, `,`, `:`
// or `=`.
auto impl_generics_follow(const ParseStream& in) -> bool {
  // Without a leading `<` there is nothing to read as generics, so parse_impl_rest skips
  // parse_generics and goes on to the type.
  if (!in.peek_punct("<")) return false;
  const Token& next = detail::token_at(in, 1);
  if (next.is_punct('>') || next.is_punct('#') ||
      next.keyword() == keyword_of("const")) {
    return true;
  }
  size_t n;
  // n becomes the index of the tree after the first parameter's name. In `<'a>` the quote and the
  // name are two trees, so n is 3 and lands on `>`; a lifetime in an invisible group is one tree,
  // so n is 2.
  if (size_t lifetime = in.lifetime_trees(1)) {
    n = 1 + lifetime;
  } else if (next.is_ident()) {
    n = 2;
  } else {
    return false;
  }
  // `impl <T as Tr>::Out` has `as` here and is left to parse_type. A `::` is excluded below
  // because `<a::B as Tr>` starts a path, while a single `:` starts a parameter's bounds.
  const Token& after = detail::token_at(in, n);
  return after.is_punct('>') || after.is_punct(',') || after.is_punct('=') ||
         (after.is_punct(':') && !detail::peek_punct_at(in, "::", n));
}

// The trait of `impl Trait for Type`, parsed as a type: a path, possibly
// in the invisible group of a `$trait:path` or `$trait:ty` fragment.
auto trait_path_of(Type* ty) -> Path* {
  if (auto* path = dyn_cast<TypePath>(ty)) {
    // A path with a qualified self type, such as `<T as Tr>::Out`, names a type and no trait. The
    // null result records no error; parse_impl_rest reports it.
    return path->qself == nullptr ? path->path : nullptr;
  }
  auto* group = dyn_cast<TypeGroup>(ty);
  if (group == nullptr) return nullptr;
  auto* path = dyn_cast<TypePath>(group->elem);
  // A path has room for one pair of group tokens, so one that already carries a pair is refused
  // rather than overwritten.
  if (path == nullptr || path->qself != nullptr ||
      path->path->group_open.present()) {
    return nullptr;
  }
  // The caller keeps only the path and drops the TypeGroup, so the group's tokens move onto the
  // path, which is changed in place.
  path->path->group_open = group->group_open;
  path->path->group_close = group->group_close;
  return path->path;
}

// Expects `in` to stand at the `=` and `head` to be filled up to its generics. Those parts are
// copied into a new node, and `head` itself does not reach the result.
auto parse_trait_alias_rest(ParseStream& in, Attrs&& attrs, Visibility* vis,
                            ItemTrait* head) -> ItemTraitAlias* {
  // With both modifiers present only `unsafe` is quoted in the error.
  const Token& modifier =
      head->unsafe_kw.present() ? head->unsafe_kw : head->auto_kw;
  if (modifier.present()) {
    fail_quoting(in, modifier, "trait aliases cannot be ");
    return nullptr;
  }
  auto* alias = in.make<ItemTraitAlias>();
  alias->attrs = syntax::move(attrs);
  alias->vis = vis;
  alias->const_kw = head->const_kw;
  alias->trait_kw = head->trait_kw;
  alias->ident = head->ident;
  alias->generics = head->generics;
  alias->eq = take_next(in);
  // The bounds may be empty, so `trait A = ;` is accepted.
  if (!parse_bounds(in, alias->bounds, /*allow_empty=*/true)) return nullptr;
  if (!parse_where_clause(in, alias->where_clause)) return nullptr;
  if (!expect_punct_char(in, ';', alias->semi)) return nullptr;
  return alias;
}

}  // namespace

// `inner` must be limited to the body, since the loop runs until the stream is empty. Inner
// attributes are read once, ahead of the first item. After a failure the items parsed so far stay
// in `items`.
auto parse_item_body(ParseStream& inner, Attrs& inner_attrs, ItemList& items,
                     ItemContext context) -> bool {
  if (!parse_inner_attrs(inner, inner_attrs)) return false;
  while (!inner.is_empty()) {
    Attrs attrs;
    if (!parse_outer_attrs(inner, attrs)) return false;
    Item* item = parse_item(inner, syntax::move(attrs), context);
    if (item == nullptr) return false;
    items.push_back(inner.arena(), item);
  }
  return true;
}

auto parse_braced_item_body(ParseStream& in, Token& open, Token& close,
                            Attrs& inner_attrs, ItemList& items,
                            ItemContext context) -> bool {
  // The copy is only a starting value that expect_group replaces. By the time the items are
  // parsed, `in` already stands behind the closing brace.
  ParseStream inner = in;
  return in.expect_group(Delimiter::Brace, open, close, inner) &&
         parse_item_body(inner, inner_attrs, items, context);
}

// Returns an ItemTrait or, when `=` follows the generics, an ItemTraitAlias; callers have to tell
// them apart.
auto parse_trait_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> Item* {
  auto* item = in.make<ItemTrait>();
  item->vis = vis;
  item->const_kw = in.eat_keyword("const");
  item->unsafe_kw = in.eat_keyword("unsafe");
  // `auto` is taken only directly before `trait`. Otherwise it stays in the stream, and the error
  // for the missing `trait` points at it.
  if (in.peek_keyword("auto") && keyword_at(in, 1) == keyword_of("trait")) {
    item->auto_kw = take_next(in);
  }
  if (!in.expect_keyword("trait", item->trait_kw)) return nullptr;
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  // This test comes before `attrs` is moved into the item, so that an alias can still receive
  // them.
  if (in.peek_punct("=")) {
    return parse_trait_alias_rest(in, syntax::move(attrs), vis, item);
  }
  item->attrs = syntax::move(attrs);
  if (!parse_colon_bounds(in, item->colon, item->supertraits) ||
      !parse_where_clause(in, item->where_clause) ||
      !parse_braced_items(in, *item, ItemContext::Trait)) {
    return nullptr;
  }
  return item;
}

// `default_kw` was taken by the caller and is an empty token when the source has none.
auto parse_impl_rest(ParseStream& in, Attrs&& attrs, Token default_kw)
    -> ItemImpl* {
  auto* item = in.make<ItemImpl>();
  item->attrs = syntax::move(attrs);
  item->default_kw = default_kw;
  item->leading_const_kw = in.eat_keyword("const");
  item->unsafe_kw = in.eat_keyword("unsafe");
  if (!in.expect_keyword("impl", item->impl_kw)) return nullptr;
  // When the `<` belongs to a qualified self type it is left unread, and parse_type below starts
  // with it.
  if (impl_generics_follow(in) && !parse_generics(in, item->generics)) {
    return nullptr;
  }
  // Apart from the `const` before `impl`, one may stand before the trait, as in `impl<T> const Tr
  // for X`; each has its own field.
  item->const_kw = in.eat_keyword("const");

  // `impl !Trait for Type`; a `!` before `{` or `where` is the never type
  // of an inherent impl.
  if (in.peek_punct("!") &&
      !detail::token_at(in, 1).is_open(Delimiter::Brace) &&
      keyword_at(in, 1) != keyword_of("where")) {
    item->bang = take_next(in);
    item->trait_path = parse_path(in, PathStyle::Type);
    if (item->trait_path == nullptr ||
        !in.expect_keyword("for", item->for_kw)) {
      return nullptr;
    }
  } else {
    // `impl A for B` and `impl A` begin alike, so the first part is parsed as a type and `for`
    // decides what it was. The start is saved because the stream has moved on when the error is
    // reported.
    Span type_start = in.span_here();
    Type* ty = parse_type(in);
    if (ty == nullptr) return nullptr;
    if (in.peek_keyword("for")) {
      item->trait_path = trait_path_of(ty);
      if (item->trait_path == nullptr) {
        fail_at_span(in, type_start, "expected a trait, found type");
        return nullptr;
      }
      item->for_kw = take_next(in);
    } else {
      item->self_ty = ty;
    }
  }
  // Still null here means a trait was read and `for` consumed, so the self type comes next. An
  // inherent impl has set it already.
  if (item->self_ty == nullptr) {
    item->self_ty = parse_type(in);
    if (item->self_ty == nullptr) return nullptr;
  }
  if (!parse_where_clause(in, item->where_clause)) return nullptr;
  if (!parse_braced_items(in, *item, ItemContext::Impl)) return nullptr;
  return item;
}

}  // namespace items

auto parse_item_trait(ParseStream& in, Attrs attrs) -> ItemTrait* {
  Visibility* vis = parse_visibility(in);
  if (vis == nullptr) return nullptr;
  Item* item = items::parse_trait_rest(in, syntax::move(attrs), vis);
  if (item == nullptr) return nullptr;
  // An alias is parsed to its end before it is rejected, so a malformed one reports its own error,
  // and a well-formed `trait A = B;` is reported at its `=`.
  if (auto* trait = dyn_cast<ItemTrait>(item)) return trait;
  // A trait alias is no trait definition.
  items::fail_at_span(in, dyn_cast<ItemTraitAlias>(item)->eq.span(),
                      "expected `{`");
  return nullptr;
}

auto parse_item_impl(ParseStream& in, Attrs attrs) -> ItemImpl* {
  Token default_kw;
  uint8_t next = items::keyword_at(in, 1);
  // `default` counts as a modifier only before `impl`, `unsafe` or `const`. Anywhere else it stays
  // unread, and parse_impl_rest fails on it.
  if (in.peek_keyword("default") &&
      (next == keyword_of("impl") || next == keyword_of("unsafe") ||
       next == keyword_of("const"))) {
    default_kw = in.take();
  }
  return items::parse_impl_rest(in, syntax::move(attrs), default_kw);
}

}  // namespace syntax
