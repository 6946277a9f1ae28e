// Items: deciding which item starts, files, modules, `use` trees, extern
// crates and blocks, constants, statics, type aliases and macro items.
#include "item_parts.h"
#include "syntax/print.h"
#include "syntax/string.h"

namespace syntax {

namespace items {

auto has_visibility(const Visibility* vis) -> bool {
  return vis->pub_kw.present() || vis->group_open.present();
}

auto make_verbatim(const ParseStream& in, const Attrs& attrs,
                   const Token* start) -> ItemVerbatim* {
  auto* item = in.make<ItemVerbatim>();
  TokenStream printed;
  for (const Attribute* attr : attrs) print(*attr, printed);
  TokenSlice rest = in.between(start);
  item->tokens.reserve(in.arena(), printed.size() + rest.size());
  item->tokens.assign(in.arena(), printed.entries());
  item->tokens.append(in.arena(), rest);
  return item;
}

auto peek_fn(const ParseStream& in, size_t n) -> bool {
  if (in.peek_keyword("const", n)) ++n;
  if (in.peek_keyword("async", n)) ++n;
  auto qualifier_follows = [&](size_t at) {
    return in.peek_keyword("fn", at) || in.peek_keyword("unsafe", at) ||
           in.peek_keyword("safe", at) || in.peek_keyword("extern", at);
  };
  if (in.peek_keyword("gen", n) && qualifier_follows(n + 1)) ++n;
  if (in.peek_keyword("unsafe", n) ||
      (in.peek_keyword("safe", n) && qualifier_follows(n + 1))) {
    ++n;
  }
  if (in.peek_keyword("extern", n)) {
    ++n;
    if (in.peek_literal(n)) ++n;
  }
  return in.peek_keyword("fn", n);
}

}  // namespace items

using namespace items;

namespace {

// A `$vis` fragment: an invisible group holding nothing, `pub`, or `pub`
// and its parenthesized restriction.
auto none_group_is_visibility(const ParseStream& in) -> bool {
  ParseStream fork = in;
  Token open, close;
  ParseStream inner = fork.take_group(open, close);
  if (inner.is_empty()) return true;
  if (!inner.peek_keyword("pub")) return false;
  inner.take();
  if (inner.peek_group(Delimiter::Parenthesis)) inner.take_group(open, close);
  return inner.is_empty();
}

// `default` acting as a keyword, or `final`: before an item that can be a
// default or final.
auto peek_default(const ParseStream& in) -> bool {
  if (!in.peek_keyword("default") && !in.peek_keyword("final")) return false;
  static constexpr KeywordName kDefaultable[] = {
      "fn", "const", "type", "impl", "unsafe", "async", "extern", "safe"};
  for (KeywordName word : kDefaultable) {
    if (in.peek_keyword(word, 1)) return true;
  }
  return false;
}

// A name in a `use` tree: an identifier or a path keyword.
auto peek_use_name_at(const ParseStream& in, size_t n) -> bool {
  return in.peek_ident(n) || in.peek_keyword("self", n) ||
         in.peek_keyword("super", n) || in.peek_keyword("crate", n) ||
         in.peek_keyword("Self", n);
}
auto peek_use_name(const ParseStream& in) -> bool {
  return peek_use_name_at(in, 0);
}

// `_` or an identifier, as the name of a constant or a rename.
auto expect_ident_or_underscore(ParseStream& in, Ident& out) -> bool {
  if (in.peek_keyword("_")) {
    out.token = in.take();
    return true;
  }
  return in.expect_ident(out);
}

auto parse_use_tree(ParseStream& in) -> UseTree* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  if (peek_use_name(in) || in.peek_punct("::")) {
    Ident ident;
    if (!in.peek_punct("::")) ident.token = in.take();
    if (in.peek_punct("::")) {
      auto* path = in.make<UsePath>();
      path->ident = ident;
      path->colon2 = in.eat_punct2("::");
      path->tree = parse_use_tree(in);
      return path->tree != nullptr ? path : nullptr;
    }
    if (in.peek_keyword("as")) {
      auto* rename = in.make<UseRename>();
      rename->ident = ident;
      rename->as_kw = in.take();
      if (!expect_ident_or_underscore(in, rename->rename)) return nullptr;
      return rename;
    }
    auto* name = in.make<UseName>();
    name->ident = ident;
    return name;
  }
  if (in.peek_punct("*")) {
    auto* glob = in.make<UseGlob>();
    glob->star = in.take();
    return glob;
  }
  if (in.peek_group(Delimiter::Brace)) {
    auto* group = in.make<UseGroup>();
    ParseStream inner = in.take_group(group->brace_open, group->brace_close);
    while (!inner.is_empty()) {
      UseTree* tree = parse_use_tree(inner);
      if (tree == nullptr) return nullptr;
      Token comma;
      if (!inner.is_empty() && !inner.expect_punct1(',', comma)) return nullptr;
      group->items.pairs.push_back(in.arena(), {tree, comma});
    }
    return group;
  }
  in.fail_here("expected one of: identifier, `*`, `{`");
  return nullptr;
}

auto parse_use_rest(ParseStream& in, Attrs attrs, Visibility* vis) -> ItemUse* {
  auto* item = in.make<ItemUse>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->use_kw = in.take();
  item->leading_colon = in.eat_punct2("::");
  item->tree = parse_use_tree(in);
  if (item->tree == nullptr || !in.expect_punct1(';', item->semi)) {
    return nullptr;
  }
  return item;
}

auto parse_mod_rest(ParseStream& in, Attrs attrs, Visibility* vis) -> ItemMod* {
  auto* item = in.make<ItemMod>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->unsafe_kw = in.eat_keyword("unsafe");
  item->mod_kw = in.take();
  if (!in.expect_ident(item->ident)) return nullptr;
  Lookahead lookahead(in);
  if (lookahead.peek_punct(";")) {
    item->semi = in.take();
    return item;
  }
  if (lookahead.peek_group(Delimiter::Brace)) {
    ParseStream inner = in.take_group(item->brace_open, item->brace_close);
    if (!parse_item_body(inner, item->inner_attrs, item->items,
                         ItemContext::Module)) {
      return nullptr;
    }
    return item;
  }
  lookahead.fail();
  return nullptr;
}

auto parse_extern_crate_rest(ParseStream& in, Attrs attrs, Visibility* vis)
    -> ItemExternCrate* {
  auto* item = in.make<ItemExternCrate>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->extern_kw = in.take();
  item->crate_kw = in.take();
  if (in.peek_keyword("self")) {
    item->ident.token = in.take();
  } else if (!in.expect_ident(item->ident)) {
    return nullptr;
  }
  if (in.peek_keyword("as")) {
    item->as_kw = in.take();
    if (!expect_ident_or_underscore(in, item->rename)) return nullptr;
  }
  if (!in.expect_punct1(';', item->semi)) return nullptr;
  return item;
}

// `unsafe extern "abi" { ... }`
auto parse_foreign_mod_rest(ParseStream& in, Attrs attrs) -> ItemForeignMod* {
  auto* item = in.make<ItemForeignMod>();
  item->attrs = syntax::move(attrs);
  item->unsafe_kw = in.eat_keyword("unsafe");
  item->abi = in.make<Abi>();
  item->abi->extern_kw = in.take();
  if (in.peek_literal()) item->abi->name = in.take();
  if (!parse_braced_items(in, *item, ItemContext::Foreign)) return nullptr;
  return item;
}

auto parse_const_rest(ParseStream& in, Attrs attrs, Visibility* vis,
                      Token default_kw) -> ItemConst* {
  auto* item = in.make<ItemConst>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->default_kw = default_kw;
  item->const_kw = in.take();
  if (!expect_ident_or_underscore(in, item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (!in.expect_punct1(':', item->colon)) return nullptr;
  item->ty = parse_type(in);
  if (item->ty == nullptr) return nullptr;
  if (in.peek_punct("=")) {
    item->eq = in.take();
    item->expr = parse_expr(in);
    if (item->expr == nullptr) return nullptr;
  }
  if (!parse_where_clause(in, item->where_clause)) return nullptr;
  if (!in.expect_punct1(';', item->semi)) return nullptr;
  return item;
}

auto parse_static_rest(ParseStream& in, Attrs attrs, Visibility* vis)
    -> ItemStatic* {
  auto* item = in.make<ItemStatic>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  if (in.peek_keyword("unsafe") || in.peek_keyword("safe")) {
    item->safety_kw = in.take();
  }
  item->static_kw = in.take();
  item->mut_kw = in.eat_keyword("mut");
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!in.expect_punct1(':', item->colon)) return nullptr;
  item->ty = parse_type(in);
  if (item->ty == nullptr) return nullptr;
  if (in.peek_punct("=")) {
    item->eq = in.take();
    item->expr = parse_expr(in);
    if (item->expr == nullptr) return nullptr;
  }
  if (!in.expect_punct1(';', item->semi)) return nullptr;
  return item;
}

// `type Name<..>: Bounds where .. = Type where ..;`
auto parse_type_rest(ParseStream& in, Attrs attrs, Visibility* vis,
                     Token default_kw) -> ItemType* {
  auto* item = in.make<ItemType>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->default_kw = default_kw;
  item->type_kw = in.take();
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (in.peek_punct(":") && !in.peek_punct("::")) {
    item->colon = in.take();
    if (!parse_bounds(in, item->bounds, /*allow_empty=*/true)) return nullptr;
  }
  if (!parse_where_clause(in, item->where_clause)) return nullptr;
  if (in.peek_punct("=")) {
    item->eq = in.take();
    item->ty = parse_type(in);
    if (item->ty == nullptr) return nullptr;
    if (!parse_where_clause(in, item->trailing_where_clause)) return nullptr;
  }
  if (!in.expect_punct1(';', item->semi)) return nullptr;
  return item;
}

// `path! (..);`, `path! [..];`, `path! {..}`, `macro_rules! name {..}`.
auto parse_macro_item_rest(ParseStream& in, Attrs attrs) -> ItemMacro* {
  auto* item = in.make<ItemMacro>();
  item->attrs = syntax::move(attrs);
  Path* path = parse_path(in, PathStyle::Mod);
  if (path == nullptr) return nullptr;
  item->mac = parse_macro_rest(in, path);
  if (item->mac == nullptr) return nullptr;
  // Parenthesized and bracketed invocations end in `;`; braces end the
  // item by themselves.
  if (!item->mac->delim_open.is_open(Delimiter::Brace) &&
      !in.expect_punct1(';', item->semi)) {
    return nullptr;
  }
  return item;
}

// `macro name(..) { .. }` and `macro name { .. }`, kept as raw tokens.
auto parse_macro2_rest(ParseStream& in, const Attrs& attrs, const Token* start)
    -> ItemVerbatim* {
  in.take();  // `macro`
  Ident name;
  if (!in.expect_ident(name)) return nullptr;
  Token open, close;
  if (in.peek_group(Delimiter::Parenthesis)) in.take_group(open, close);
  Optional<ParseStream> body;
  if (!in.expect_group(Delimiter::Brace, open, close, body)) return nullptr;
  return make_verbatim(in, attrs, start);
}

// `reuse path;`, `reuse path { body }`, `reuse Trait::{a, b} { body }`:
// delegation, kept as raw tokens.
auto peek_reuse(const ParseStream& in, size_t n) -> bool {
  return in.peek_keyword("reuse", n) &&
         (in.peek_ident(n + 1) || in.peek_punct("<", n + 1) ||
          in.peek_keyword("impl", n + 1));
}

auto parse_reuse_rest(ParseStream& in, const Attrs& attrs, const Token* start)
    -> ItemVerbatim* {
  TokenList tokens;
  bool after_colon2 = false;
  while (!in.is_empty()) {
    if (in.peek_punct(";")) {
      in.take();
      return make_verbatim(in, attrs, start);
    }
    // The body; a brace group after `::` is a list of names.
    if (in.peek_punct("::")) {
      in.eat_punct2("::");
      after_colon2 = true;
      continue;
    }
    bool body = in.peek_group(Delimiter::Brace) && !after_colon2;
    after_colon2 = false;
    in.take_tree(tokens);
    if (body) return make_verbatim(in, attrs, start);
  }
  in.fail_here("expected `;` or `{`");
  return nullptr;
}

// Raw tokens up to and including the next `;` of this scope.
auto parse_to_semi(ParseStream& in, const Attrs& attrs, const Token* start)
    -> ItemVerbatim* {
  TokenList tokens;
  while (!in.is_empty() && !in.peek_punct(";")) in.take_tree(tokens);
  Token semi;
  if (!in.expect_punct1(';', semi)) return nullptr;
  return make_verbatim(in, attrs, start);
}

// A macro invocation: a path of names, then `!`.
auto peek_macro_path(const ParseStream& in) -> bool {
  size_t n = 0;
  if (in.peek_punct("::")) n = 2;
  while (peek_use_name_at(in, n) || in.peek_group(Delimiter::None, n)) {
    ++n;
    if (!in.peek_punct("::", n)) break;
    n += 2;
  }
  return n > 0 && in.peek_punct("!", n) && !in.peek_punct("!=", n);
}

}  // namespace

auto peek_item(const ParseStream& in) -> bool {
  const Token& first = in.peek();
  if (first.is_open(Delimiter::None)) {
    ParseStream fork = in;
    Token open, close;
    ParseStream inner = fork.take_group(open, close);
    return none_group_is_visibility(in) || peek_item(inner);
  }
  if (!first.is_ident() || first.is_raw()) return false;
  switch (first.keyword()) {
    case keyword_of("fn"):
    case keyword_of("struct"):
    case keyword_of("enum"):
    case keyword_of("trait"):
    case keyword_of("impl"):
    case keyword_of("mod"):
    case keyword_of("use"):
    case keyword_of("type"):
    case keyword_of("extern"):
    case keyword_of("pub"):
      return true;
    case keyword_of("static"):
      // `static || ..` and `static move || ..` are coroutine closures.
      return !in.peek_punct("|", 1) && !in.peek_keyword("move", 1);
    case keyword_of("const"):
      // `const { .. }` is a block, `const || ..` a closure.
      if (in.peek_group(Delimiter::Brace, 1) || in.peek_punct("|", 1) ||
          in.peek_keyword("move", 1) || in.peek_keyword("static", 1)) {
        return false;
      }
      return !in.peek_keyword("async", 1) || peek_fn(in, 0);
    case keyword_of("unsafe"): {
      static constexpr KeywordName kUnsafeItems[] = {"fn",   "impl",   "trait",
                                                     "auto", "extern", "mod"};
      for (KeywordName next : kUnsafeItems) {
        if (in.peek_keyword(next, 1)) return true;
      }
      return false;
    }
    case keyword_of("async"):
    case keyword_of("gen"):
      return peek_fn(in, 0);
    case keyword_of("safe"):
      return peek_fn(in, 0) || in.peek_keyword("static", 1);
    case keyword_of("union"):
      return in.peek_ident(1);
    case keyword_of("auto"):
      return in.peek_keyword("trait", 1);
    case keyword_of("default"):
    case keyword_of("final"):
      return peek_default(in);
    case keyword_of("macro_rules"):
      return in.peek_punct("!", 1);
    case keyword_of("macro"):
      return in.peek_ident(1);
    default:
      return peek_reuse(in, 0);
  }
}

namespace {

// An `$item` fragment in a trait or an impl, parsed as the associated item
// it holds (so that a method passed this way is rewritten like the others);
// the group is not kept, the item reads the same without it. Null, having
// taken nothing, when the group holds no item of that context.
auto parse_grouped_assoc_item(ParseStream& in, ItemContext context) -> Item* {
  Speculation attempt(in);
  Token open, close;
  ParseStream inner = attempt.stream().take_group(open, close);
  Attrs attrs;
  if (!parse_outer_attrs(inner, attrs)) return nullptr;
  Item* item = parse_item(inner, syntax::move(attrs), context);
  if (item == nullptr || !inner.is_empty()) return nullptr;
  attempt.commit(in);
  return item;
}

}  // namespace

auto parse_item(ParseStream& in, Attrs attrs, ItemContext context) -> Item* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  const Token* start = in.position();

  if (in.peek_group(Delimiter::None) && !none_group_is_visibility(in)) {
    // An `$item` fragment, or the `$path` of a macro invocation.
    if (in.peek_punct("!", 1))
      return parse_macro_item_rest(in, syntax::move(attrs));
    bool associated =
        context == ItemContext::Trait || context == ItemContext::Impl;
    if (associated && attrs.empty()) {
      if (Item* item = parse_grouped_assoc_item(in, context)) return item;
    }
    TokenList ignored;
    in.take_tree(ignored);
    return make_verbatim(in, attrs, start);
  }

  Visibility* vis = parse_visibility(in);
  if (vis == nullptr) return nullptr;
  Token default_kw;
  if (peek_default(in)) default_kw = in.take();

  if (peek_fn(in, 0)) {
    return parse_fn_rest(in, syntax::move(attrs), vis, default_kw, context,
                         start);
  }
  // Kinds a `default` cannot precede.
  auto not_default = [&]() {
    if (!default_kw.present()) return true;
    in.state().fail(
        Error::at(default_kw.span(),
                  "expected item after `" + String(default_kw.text()) + "`"));
    return false;
  };
  // Kinds that cannot carry a visibility in the tree: kept as raw tokens
  // when one was written (the compiler's parser accepts and later rejects
  // it).
  auto with_visibility = [&](Item* item) -> Item* {
    if (item == nullptr || !has_visibility(vis)) return item;
    return make_verbatim(in, attrs, start);
  };
  // The item parsed before with_visibility takes a copy: the attributes
  // stay here for the verbatim form.
  auto copy_of_attrs = [&] {
    Attrs copy;
    copy.assign(in.arena(), attrs);
    return copy;
  };

  if (in.peek_keyword("const") && in.peek_group(Delimiter::Brace, 1)) {
    // `const { .. }` among items: a const block item.
    if (!not_default()) return nullptr;
    in.take();
    TokenList block;
    in.take_tree(block);
    return make_verbatim(in, attrs, start);
  }
  if (in.peek_keyword("type") && in.peek_keyword("const", 1)) {
    // `type const N: usize = ..;`: an associated const usable as a type
    // argument.
    return parse_to_semi(in, attrs, start);
  }
  if (in.peek_keyword("const")) {
    size_t n = in.peek_keyword("unsafe", 1) ? 2 : 1;
    if (in.peek_keyword("impl", n)) {
      return with_visibility(parse_impl_rest(in, copy_of_attrs(), default_kw));
    }
    if (in.peek_keyword("trait", n) || in.peek_keyword("auto", n)) {
      if (!not_default()) return nullptr;
      return parse_trait_rest(in, syntax::move(attrs), vis);
    }
    return parse_const_rest(in, syntax::move(attrs), vis, default_kw);
  }
  if (in.peek_keyword("impl") ||
      (in.peek_keyword("unsafe") && in.peek_keyword("impl", 1))) {
    return with_visibility(parse_impl_rest(in, copy_of_attrs(), default_kw));
  }
  if (in.peek_keyword("type")) {
    return parse_type_rest(in, syntax::move(attrs), vis, default_kw);
  }
  if (!not_default()) return nullptr;
  size_t after_unsafe = in.peek_keyword("unsafe") ? 1 : 0;
  if (in.peek_keyword("trait", after_unsafe) ||
      (in.peek_keyword("auto", after_unsafe) &&
       in.peek_keyword("trait", after_unsafe + 1))) {
    return parse_trait_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("struct")) {
    return parse_struct_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("enum")) {
    return parse_enum_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("union") && in.peek_ident(1)) {
    return parse_union_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("mod") ||
      (in.peek_keyword("unsafe") && in.peek_keyword("mod", 1))) {
    return parse_mod_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("use"))
    return parse_use_rest(in, syntax::move(attrs), vis);
  if (in.peek_keyword("extern") && in.peek_keyword("crate", 1)) {
    return parse_extern_crate_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("extern") ||
      (in.peek_keyword("unsafe") && in.peek_keyword("extern", 1))) {
    return with_visibility(parse_foreign_mod_rest(in, copy_of_attrs()));
  }
  if (in.peek_keyword("static") ||
      ((in.peek_keyword("unsafe") || in.peek_keyword("safe")) &&
       in.peek_keyword("static", 1))) {
    return parse_static_rest(in, syntax::move(attrs), vis);
  }
  if (in.peek_keyword("macro") && in.peek_ident(1)) {
    return parse_macro2_rest(in, attrs, start);
  }
  if (peek_reuse(in, 0)) return parse_reuse_rest(in, attrs, start);
  if (!has_visibility(vis) && peek_macro_path(in)) {
    return parse_macro_item_rest(in, syntax::move(attrs));
  }
  in.fail_here("expected item");
  return nullptr;
}

auto parse_file(ParseStream& in) -> File* {
  auto* file = in.make<File>();
  if (!parse_item_body(in, file->inner_attrs, file->items,
                       ItemContext::Module)) {
    return nullptr;
  }
  return file;
}

}  // namespace syntax
