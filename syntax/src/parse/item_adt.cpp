// Structs, enums and unions, and the fields of structs and variants.
#include "item_parts.h"

namespace syntax {

namespace items {

namespace {

// `attrs vis unsafe? name: Type = default?`
auto parse_named_field(ParseStream& in) -> Field* {
  auto* field = in.make<Field>();
  if (!parse_outer_attrs(in, field->attrs)) return nullptr;
  // A field with no written visibility still gets a node, an empty one, so null here means a parse
  // error and not a private field.
  field->vis = parse_visibility(in);
  if (field->vis == nullptr) return nullptr;
  // `unsafe` is taken as a qualifier only when a non-reserved identifier follows, as in `unsafe
  // len: u32`. Otherwise it stays in the stream and expect_ident deals with it.
  if (in.peek_keyword("unsafe") && is_name(in, detail::token_at(in, 1))) {
    field->unsafe_kw = take_next(in);
  }
  if (!in.expect_ident(field->ident)) return nullptr;
  if (!expect_punct_char(in, ':', field->colon)) return nullptr;
  field->ty = parse_type(in);
  // parse_eq_expr also succeeds when there is no `=`, so a field without a default passes this
  // test.
  if (field->ty == nullptr ||
      !parse_eq_expr(in, field->eq, field->default_expr)) {
    return nullptr;
  }
  return field;
}

// `attrs vis Type`
auto parse_unnamed_field(ParseStream& in) -> Field* {
  auto* field = in.make<Field>();
  if (!parse_outer_attrs(in, field->attrs)) return nullptr;
  field->vis = parse_visibility(in);
  if (field->vis == nullptr) return nullptr;
  field->ty = parse_type(in);
  if (field->ty == nullptr) return nullptr;
  return field;
}

// The group is taken without a check, so callers must first have peeked a brace group at `in`. The
// fields are then read from `inner`, the group's contents.
auto parse_fields_named(ParseStream& in) -> FieldsNamed* {
  auto* fields = in.make<FieldsNamed>();
  ParseStream inner = in.take_group(fields->brace_open, fields->brace_close);
  if (!parse_comma_list<parse_named_field>(inner, fields->named)) {
    return nullptr;
  }
  return fields;
}

// As with parse_fields_named, the caller must already have peeked the group, here a parenthesised
// one.
auto parse_fields_unnamed(ParseStream& in) -> FieldsUnnamed* {
  auto* fields = in.make<FieldsUnnamed>();
  ParseStream inner = in.take_group(fields->paren_open, fields->paren_close);
  if (!parse_comma_list<parse_unnamed_field>(inner, fields->unnamed)) {
    return nullptr;
  }
  return fields;
}

// `attrs vis Name`, then `{ fields }` or `( fields )`, then `= expr`.
auto parse_variant(ParseStream& in) -> Variant* {
  auto* variant = in.make<Variant>();
  if (!parse_outer_attrs(in, variant->attrs)) return nullptr;
  variant->vis = parse_visibility(in);
  if (variant->vis == nullptr) return nullptr;
  if (!in.expect_ident(variant->ident)) return nullptr;
  // A variant with neither group, such as `A` or `A = 1`, skips both branches and keeps no fields.
  // The null tests therefore sit inside the branches, where null can only mean failure.
  if (in.peek_group(Delimiter::Brace)) {
    variant->fields = parse_fields_named(in);
    if (variant->fields == nullptr) return nullptr;
  } else if (in.peek_group(Delimiter::Parenthesis)) {
    variant->fields = parse_fields_unnamed(in);
    if (variant->fields == nullptr) return nullptr;
  }
  // The discriminant is tried after every form, so `B(u8) = 2` is accepted as well as `A = 1`.
  if (!parse_eq_expr(in, variant->eq, variant->discriminant)) return nullptr;
  return variant;
}

}  // namespace

// The caller must have seen the struct keyword, because the first token is taken unconditionally.
// What follows the name, generics and where clause then selects the braced, unit or tuple form.
auto parse_struct_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemStruct* {
  auto* item = in.make<ItemStruct>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->struct_kw = take_next(in);
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (!parse_where_clause(in, item->where_clause)) return nullptr;

  // Generics and the where clause are optional and were passed over silently if absent, so they
  // are added back as possible continuations for the error message. After `struct S` both `<` and
  // `where` could still come, after `struct S<T>` only `where`, and after a where clause neither.
  Lookahead lookahead(in);
  if (item->where_clause == nullptr) {
    if (item->generics == nullptr) lookahead.expected("`<`");
    lookahead.expected("`where`");
  }
  if (lookahead.peek_group(Delimiter::Brace)) {
    item->fields = parse_fields_named(in);
    return item->fields != nullptr ? item : nullptr;
  }
  if (lookahead.peek_punct(";")) {
    item->semi = take_next(in);
    return item;
  }
  // A tuple struct takes its where clause after the fields.
  if (item->where_clause == nullptr &&
      lookahead.peek_group(Delimiter::Parenthesis)) {
    // Reached only without a leading where clause. With one, parentheses are not even peeked, and
    // the struct ends in the error below.
    item->fields = parse_fields_unnamed(in);
    if (item->fields == nullptr) return nullptr;
    // Stored apart from where_clause, so the node records which side of the fields the clause was
    // on.
    if (!parse_where_clause(in, item->tuple_where_clause)) return nullptr;
    if (!expect_punct_char(in, ';', item->semi)) return nullptr;
    return item;
  }
  lookahead.fail();
  return nullptr;
}

auto parse_enum_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemEnum* {
  auto* item = in.make<ItemEnum>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->enum_kw = take_next(in);
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (!parse_where_clause(in, item->where_clause)) return nullptr;
  // No brace is peeked beforehand, unlike for structs and unions, since the delimiter is passed to
  // parse_comma_group.
  if (!parse_comma_group<parse_variant>(in, Delimiter::Brace, item->brace_open,
                                        item->brace_close, item->variants)) {
    return nullptr;
  }
  return item;
}

auto parse_union_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemUnion* {
  auto* item = in.make<ItemUnion>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->union_kw = take_next(in);
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (!parse_where_clause(in, item->where_clause)) return nullptr;
  // A union has only the braced form, and parse_fields_named relies on this test before it takes
  // the group.
  if (!in.peek_group(Delimiter::Brace)) {
    in.fail_here("expected `{`");
    return nullptr;
  }
  item->fields = parse_fields_named(in);
  return item->fields != nullptr ? item : nullptr;
}

}  // namespace items

}  // namespace syntax
