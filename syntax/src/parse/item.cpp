// Items: deciding which item starts, files, modules, `use` trees, extern
// crates and blocks, constants, statics, type aliases and macro items.
#include "item_parts.h"
#include "syntax/print.h"
#include "syntax/string.h"
#include "types_internal.h"

namespace syntax {

namespace items {

// Either token is enough. parse_item makes a Visibility for items that have none written as well,
// so a non-null pointer says nothing and this is the test to use.
auto has_visibility(const Visibility* vis) -> bool {
  return vis->pub_kw.present() || vis->group_open.present();
}

// Kept out of line so that the many callers in the item parsers share one copy of the code, at the
// price of a call.
[[gnu::noinline]] auto take_next(ParseStream& in) -> Token { return in.take(); }

[[gnu::noinline]] auto expect_punct_char(ParseStream& in, char ch, Token& out)
    -> bool {
  return in.expect_punct1(ch, out);
}

// Only records the error in the parse state. Control returns normally, so the caller still has to
// return null or false itself.
void fail_at_span(const ParseStream& in, Span span, StringView message) {
  in.state().fail(Error::at(span, String(message)));
}

// The message must end with a space, because the quoted word is appended directly: "expected item
// after " and the word `default` give "expected item after `default`".
void fail_quoting(const ParseStream& in, const Token& word,
                  StringView message) {
  String text(message);
  text += '`';
  text += word.text();
  text += '`';
  in.state().fail(Error::at(word.span(), syntax::move(text)));
}

// A missing `=` is a success that leaves `eq` and `expr` untouched, so callers find a null `expr`
// when no value was written. False means that a value was begun and did not parse.
auto parse_eq_expr(ParseStream& in, Token& eq, Expr*& expr) -> bool {
  if (!in.peek_punct("=")) return true;
  eq = take_next(in);
  expr = parse_expr(in);
  return expr != nullptr;
}

// The second test keeps a `::` from being split into a lone colon and a rest. With no colon, both
// outputs stay as they were and the result is true.
auto parse_colon_bounds(ParseStream& in, Token& colon, BoundList& bounds)
    -> bool {
  if (!in.peek_punct(":") || detail::peek_punct_at(in, "::", 0)) return true;
  colon = take_next(in);
  return parse_bounds(in, bounds, /*allow_empty=*/true);
}

// Rebuilds the item as raw tokens: first the attributes, which were parsed before `start` and so
// lie outside the copied range, then the tokens from `start` to the current position. Call it only
// after the last token of the item has been taken, since the position of `in` decides where the
// copy ends.
auto make_verbatim(const ParseStream& in, const Attrs& attrs,
                   const Token* start) -> ItemVerbatim* {
  auto* item = in.make<ItemVerbatim>();
  TokenStream tokens;
  for (const Attribute* attr : attrs) print(*attr, tokens);
  tokens.append(in.between(start));
  // `tokens` is local to this function, so its entries are stored in the arena for the node.
  item->tokens.assign(in.arena(), tokens.entries());
  return item;
}

// Steps over the qualifiers in their one valid order and asks whether `fn` comes after them. For
// `const unsafe extern "C" fn`, `n` moves from `const` at 0 to `unsafe` at 1 and `extern` at 2,
// passes the literal at 3 and finds `fn` at 4. `unsafe const fn` stops at `const` and gives false.
auto peek_fn(const ParseStream& in, size_t n) -> bool {
  uint8_t word = keyword_at(in, n);
  auto next_word = [&] { word = keyword_at(in, ++n); };
  // `gen` and `safe` can also be ordinary names, so they are stepped over only when another
  // qualifier or `fn` follows. In `safe static` nothing is skipped, and the word left at the end
  // is `safe`, not `fn`.
  auto qualifier_follows = [&] {
    switch (keyword_at(in, n + 1)) {
      case keyword_of("fn"):
      case keyword_of("unsafe"):
      case keyword_of("safe"):
      case keyword_of("extern"):
        return true;
      default:
        return false;
    }
  };
  if (word == keyword_of("const")) next_word();
  if (word == keyword_of("async")) next_word();
  if (word == keyword_of("gen") && qualifier_follows()) next_word();
  if (word == keyword_of("unsafe") ||
      (word == keyword_of("safe") && qualifier_follows())) {
    next_word();
  }
  if (word == keyword_of("extern")) {
    ++n;
    // The ABI string is optional: `extern fn` is as good as `extern "C" fn`.
    if (in.peek_literal(n)) ++n;
    word = keyword_at(in, n);
  }
  return word == keyword_of("fn");
}

}  // namespace items

using namespace items;

namespace {

// A `$vis` fragment: an invisible group holding nothing, `pub`, or `pub`
// and its parenthesized restriction.
auto none_group_is_visibility(const ParseStream& in) -> bool {
  // The group is opened on a copy of the stream, so the caller's position does not change whatever
  // the answer.
  ParseStream fork = in;
  Token open, close;
  ParseStream inner = fork.take_group(open, close);
  if (inner.is_empty()) return true;
  if (!inner.peek_keyword("pub")) return false;
  inner.take();
  if (inner.peek_group(Delimiter::Parenthesis)) inner.take_group(open, close);
  // Anything left over means that the group is more than a visibility: a fragment holding `pub
  // struct S;` starts with `pub` too, but has to be treated as an item.
  return inner.is_empty();
}

// `default` acting as a keyword, or `final`: before an item that can be a
// default or final.
auto peek_default(const ParseStream& in) -> bool {
  // `default` and `final` are also usable as names, so the next word decides. `default fn` is a
  // keyword use; in `default!()` or `default::f` it is not, and the word stays in the stream.
  if (!in.peek_keyword("default") && !in.peek_keyword("final")) return false;
  switch (keyword_at(in, 1)) {
    case keyword_of("fn"):
    case keyword_of("const"):
    case keyword_of("type"):
    case keyword_of("impl"):
    case keyword_of("unsafe"):
    case keyword_of("async"):
    case keyword_of("extern"):
    case keyword_of("safe"):
      return true;
    default:
      return false;
  }
}

// `_` or an identifier, as the name of a constant or a rename.
auto expect_ident_or_underscore(ParseStream& in, Ident& out) -> bool {
  if (in.peek_keyword("_")) {
    out.token = take_next(in);
    return true;
  }
  return in.expect_ident(out);
}

// Calls itself for each `::` and for each entry in braces, so the guard limits long paths as well
// as nested groups. `a::{b, c as d}` becomes a UsePath `a` whose tree is a UseGroup with a UseName
// and a UseRename.
auto parse_use_tree(ParseStream& in) -> UseTree* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  // A name (an identifier or a path keyword), or `::`.
  if (detail::peek_segment_ident(in) || detail::peek_punct_at(in, "::", 0)) {
    Ident ident;
    // With `::` first, as in the group entry `{::a}`, no name is taken and the UsePath gets an
    // empty ident. The `::` is then still next, so the path branch is always chosen; renames and
    // plain names therefore always have an ident.
    if (!detail::peek_punct_at(in, "::", 0)) ident.token = take_next(in);
    if (detail::peek_punct_at(in, "::", 0)) {
      auto* path = in.make<UsePath>();
      path->ident = ident;
      path->colon2 = in.eat_punct2("::");
      path->tree = parse_use_tree(in);
      return path->tree != nullptr ? path : nullptr;
    }
    if (in.peek_keyword("as")) {
      auto* rename = in.make<UseRename>();
      rename->ident = ident;
      rename->as_kw = take_next(in);
      if (!expect_ident_or_underscore(in, rename->rename)) return nullptr;
      return rename;
    }
    auto* name = in.make<UseName>();
    name->ident = ident;
    return name;
  }
  if (in.peek_punct("*")) {
    auto* glob = in.make<UseGlob>();
    glob->star = take_next(in);
    return glob;
  }
  if (in.peek_group(Delimiter::Brace)) {
    auto* group = in.make<UseGroup>();
    ParseStream inner = in.take_group(group->brace_open, group->brace_close);
    if (!parse_comma_list<parse_use_tree>(inner, group->items)) return nullptr;
    return group;
  }
  in.fail_here("expected one of: identifier, `*`, `{`");
  return nullptr;
}

auto parse_use_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemUse* {
  auto* item = in.make<ItemUse>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->use_kw = take_next(in);
  // A leading `::` of the whole declaration is kept on the item, so the tree of `use ::a::b;`
  // starts at `a`. Only inside braces does a leading `::` show up as a UsePath with an empty
  // ident.
  item->leading_colon = in.eat_punct2("::");
  item->tree = parse_use_tree(in);
  if (item->tree == nullptr || !expect_punct_char(in, ';', item->semi)) {
    return nullptr;
  }
  return item;
}

auto parse_mod_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemMod* {
  auto* item = in.make<ItemMod>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->unsafe_kw = in.eat_keyword("unsafe");
  item->mod_kw = take_next(in);
  // The name is followed by `;` for a module without a body, or by a brace group. In the first
  // case `semi` is set, in the second the brace tokens are, and no `;` is looked for.
  if (!in.expect_ident(item->ident)) return nullptr;
  Lookahead lookahead(in);
  if (lookahead.peek_punct(";")) {
    item->semi = take_next(in);
    return item;
  }
  if (lookahead.peek_group(Delimiter::Brace)) {
    ParseStream inner = in.take_group(item->brace_open, item->brace_close);
    // Inner attributes at the top of the braces go to the module itself, as they go to the File in
    // parse_file, which reads its contents in the same way.
    if (!parse_item_body(inner, item->inner_attrs, item->items,
                         ItemContext::Module)) {
      return nullptr;
    }
    return item;
  }
  lookahead.fail();
  return nullptr;
}

auto parse_extern_crate_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemExternCrate* {
  auto* item = in.make<ItemExternCrate>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->extern_kw = take_next(in);
  // Both words are taken without a test, because item_start returns ExternCrate only after seeing
  // `extern` followed by `crate`.
  item->crate_kw = take_next(in);
  // `self` is a keyword, so it is handled apart from expect_ident and its token is stored as the
  // name: `extern crate self as name;`.
  if (in.peek_keyword("self")) {
    item->ident.token = take_next(in);
  } else if (!in.expect_ident(item->ident)) {
    return nullptr;
  }
  if (in.peek_keyword("as")) {
    item->as_kw = take_next(in);
    if (!expect_ident_or_underscore(in, item->rename)) return nullptr;
  }
  if (!expect_punct_char(in, ';', item->semi)) return nullptr;
  return item;
}

// `unsafe extern "abi" { ... }`
auto parse_foreign_mod_rest(ParseStream& in, Attrs&& attrs) -> ItemForeignMod* {
  auto* item = in.make<ItemForeignMod>();
  item->attrs = syntax::move(attrs);
  item->unsafe_kw = in.eat_keyword("unsafe");
  // `extern` has not been taken at this point; it is read together with the optional ABI string.
  item->abi = detail::parse_abi(in);
  if (!parse_braced_items(in, *item, ItemContext::Foreign)) return nullptr;
  return item;
}

auto parse_const_rest(ParseStream& in, Attrs&& attrs, Visibility* vis,
                      Token default_kw) -> ItemConst* {
  auto* item = in.make<ItemConst>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->default_kw = default_kw;
  item->const_kw = take_next(in);
  if (!expect_ident_or_underscore(in, item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (!expect_punct_char(in, ':', item->colon)) return nullptr;
  item->ty = parse_type(in);
  // The value is optional at this level: `const N: usize;` parses in any context and leaves `expr`
  // null. The `where` clause is read after the value, unlike that of a type alias, which may have
  // one on either side of the `=`.
  if (item->ty == nullptr || !parse_eq_expr(in, item->eq, item->expr) ||
      !parse_where_clause(in, item->where_clause)) {
    return nullptr;
  }
  if (!expect_punct_char(in, ';', item->semi)) return nullptr;
  return item;
}

auto parse_static_rest(ParseStream& in, Attrs&& attrs, Visibility* vis)
    -> ItemStatic* {
  auto* item = in.make<ItemStatic>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  // Both words share one field, since at most one of them can be written.
  if (in.peek_keyword("unsafe") || in.peek_keyword("safe")) {
    item->safety_kw = take_next(in);
  }
  item->static_kw = take_next(in);
  item->mut_kw = in.eat_keyword("mut");
  // Needs a real identifier; `_` is accepted as the name of a constant but not of a static.
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!expect_punct_char(in, ':', item->colon)) return nullptr;
  item->ty = parse_type(in);
  if (item->ty == nullptr || !parse_eq_expr(in, item->eq, item->expr)) {
    return nullptr;
  }
  if (!expect_punct_char(in, ';', item->semi)) return nullptr;
  return item;
}

// `type Name<..>: Bounds where .. = Type where ..;`
auto parse_type_rest(ParseStream& in, Attrs&& attrs, Visibility* vis,
                     Token default_kw) -> ItemType* {
  auto* item = in.make<ItemType>();
  item->attrs = syntax::move(attrs);
  item->vis = vis;
  item->default_kw = default_kw;
  item->type_kw = take_next(in);
  if (!in.expect_ident(item->ident)) return nullptr;
  if (!parse_generics(in, item->generics)) return nullptr;
  if (!parse_colon_bounds(in, item->colon, item->bounds) ||
      !parse_where_clause(in, item->where_clause)) {
    return nullptr;
  }
  // Without `=` the alias has no type, as for an associated type that a trait declares, and `ty`
  // stays null. A second `where` clause is looked for only after a type, and has its own field so
  // that the two positions stay distinct.
  if (in.peek_punct("=")) {
    item->eq = take_next(in);
    item->ty = parse_type(in);
    if (item->ty == nullptr) return nullptr;
    if (!parse_where_clause(in, item->trailing_where_clause)) return nullptr;
  }
  if (!expect_punct_char(in, ';', item->semi)) return nullptr;
  return item;
}

// `path! (..);`, `path! [..];`, `path! {..}`, `macro_rules! name {..}`.
auto parse_macro_item_rest(ParseStream& in, Attrs&& attrs) -> ItemMacro* {
  auto* item = in.make<ItemMacro>();
  item->attrs = syntax::move(attrs);
  // The macro's name is read as a path, so `m!`, `a::m!`, `macro_rules!` and an invisible `$path`
  // group before `!` all take this route.
  Path* path = parse_path(in, PathStyle::Mod);
  if (path == nullptr) return nullptr;
  item->mac = parse_macro_rest(in, path);
  if (item->mac == nullptr) return nullptr;
  // Parenthesized and bracketed invocations end in `;`; braces end the
  // item by themselves.
  if (!item->mac->delim_open.is_open(Delimiter::Brace) &&
      !expect_punct_char(in, ';', item->semi)) {
    return nullptr;
  }
  return item;
}

// `macro name(..) { .. }` and `macro name { .. }`, kept as raw tokens.
auto parse_macro2_rest(ParseStream& in, const Attrs& attrs, const Token* start)
    -> ItemVerbatim* {
  take_next(in);  // `macro`
  Ident name;
  if (!in.expect_ident(name)) return nullptr;
  Token open, close;
  // The parameter list is optional. It is stepped over as one group and not kept, because the raw
  // copy made at the end includes it; the name and braces are likewise checked only for their
  // presence.
  if (in.peek_group(Delimiter::Parenthesis)) in.take_group(open, close);
  // Starts as a copy of `in` just to have a stream that expect_group can replace; its contents are
  // not read.
  ParseStream body = in;
  if (!in.expect_group(Delimiter::Brace, open, close, body)) return nullptr;
  return make_verbatim(in, attrs, start);
}

// `reuse path;`, `reuse path { body }`, `reuse Trait::{a, b} { body }`:
// delegation, kept as raw tokens.
auto peek_reuse(const ParseStream& in) -> bool {
  // `reuse` is an ordinary identifier elsewhere, so a name, `<` or `impl` has to follow. `reuse =
  // 1` and `reuse!()` are not delegations.
  if (!in.peek_keyword("reuse")) return false;
  const Token& next = in.peek(1);
  return is_name(in, next) || next.is_punct('<') ||
         next.keyword() == keyword_of("impl");
}

auto parse_reuse_rest(ParseStream& in, const Attrs& attrs, const Token* start)
    -> ItemVerbatim* {
  TokenList tokens;
  // Tells a list of names from a body. In `reuse T::{a, b} { x }` the `::` sets the flag, so `{a,
  // b}` is taken as a list and clears it; `{ x }` then counts as the body and ends the item.
  bool after_colon2 = false;
  while (!in.is_empty()) {
    if (in.peek_punct(";")) {
      take_next(in);
      return make_verbatim(in, attrs, start);
    }
    // The body; a brace group after `::` is a list of names.
    if (detail::peek_punct_at(in, "::", 0)) {
      in.eat_punct2("::");
      after_colon2 = true;
      continue;
    }
    // Worked out before take_tree, since it describes the tree that is about to be taken.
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
  // Only receives the trees that are passed over; the result is copied from the stream by
  // make_verbatim. Groups are taken whole, so the `;` inside `[u8; 3]` does not end the item.
  TokenList tokens;
  while (!in.is_empty() && !in.peek_punct(";")) in.take_tree(tokens);
  Token semi;
  // The loop also stops at the end of the stream, and in that case this reports the missing `;`.
  if (!expect_punct_char(in, ';', semi)) return nullptr;
  return make_verbatim(in, attrs, start);
}

// A macro invocation: a path of names, then `!`.
auto peek_macro_path(const ParseStream& in) -> bool {
  // `n` counts punctuation characters one by one, so `::` adds 2. For `a::b!(..)` it goes from 0
  // to 1 after `a`, 3 after `::` and 4 after `b`, where the `!` is found.
  size_t n = 0;
  if (detail::peek_punct_at(in, "::", 0)) n = 2;
  for (;;) {
    // An invisible group can stand for a segment, as when a macro passes on a `$path`.
    if (!detail::peek_segment_ident(in, n) &&
        !in.peek(n).is_open(Delimiter::None)) {
      break;
    }
    ++n;
    if (!detail::peek_punct_at(in, "::", n)) break;
    n += 2;
  }
  // `!=` also begins with `!`, so it is excluded: `a != b` is a comparison, not a macro call.
  return n > 0 && detail::peek_punct_at(in, "!", n) &&
         !detail::peek_punct_at(in, "!=", n);
}

}  // namespace

// Answers from the first few tokens and takes nothing. Words that always begin an item are
// accepted alone; those that can also begin an expression or be a name need a look at what
// follows. A true answer does not promise that the item will parse.
auto peek_item(const ParseStream& in) -> bool {
  const Token& first = in.peek();
  if (first.is_open(Delimiter::None)) {
    ParseStream fork = in;
    Token open, close;
    ParseStream inner = fork.take_group(open, close);
    // A group that is a visibility is enough by itself, without a look at what follows it.
    // Otherwise the question is put to the contents of the group.
    return none_group_is_visibility(in) || peek_item(inner);
  }
  // A raw identifier such as `r#struct` is a plain name and never starts an item.
  if (!first.is_ident() || first.is_raw()) return false;
  const Token& next = in.peek(1);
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
      return !next.is_punct('|') && next.keyword() != keyword_of("move");
    case keyword_of("const"):
      // `const { .. }` is a block, `const || ..` a closure.
      if (next.is_open(Delimiter::Brace) || next.is_punct('|') ||
          next.keyword() == keyword_of("move") ||
          next.keyword() == keyword_of("static")) {
        return false;
      }
      // `const async` opens either a function or a closure, so peek_fn must find the `fn`.
      return next.keyword() != keyword_of("async") || peek_fn(in, 0);
    case keyword_of("unsafe"):
      switch (next.keyword()) {
        case keyword_of("fn"):
        case keyword_of("impl"):
        case keyword_of("trait"):
        case keyword_of("auto"):
        case keyword_of("extern"):
        case keyword_of("mod"):
          return true;
        default:
          return false;
      }
    case keyword_of("async"):
    case keyword_of("gen"):
      // `async {}` and `async || x` are expressions; only a function makes these words the start
      // of an item.
      return peek_fn(in, 0);
    case keyword_of("safe"):
      return peek_fn(in, 0) || next.keyword() == keyword_of("static");
    case keyword_of("union"):
    case keyword_of("macro"):
      // `union` is a plain name unless another name follows: `union U` is an item, `union = 1` is
      // not. The same test serves `macro`.
      return is_name(in, next);
    case keyword_of("auto"):
      return next.keyword() == keyword_of("trait");
    case keyword_of("default"):
    case keyword_of("final"):
      return peek_default(in);
    case keyword_of("macro_rules"):
      return next.is_punct('!');
    default:
      // An ordinary macro call, `m!(..)`, gives false here although item_start has a kind for it.
      // The two functions answer different questions, so a change in one need not be copied to the
      // other.
      return peek_reuse(in);
  }
}

namespace {

// An `$item` fragment in a trait or an impl, parsed as the associated item
// it holds (so that a method passed this way is rewritten like the others);
// the group is not kept, the item reads the same without it. Null, having
// taken nothing, when the group holds no item of that context.
auto parse_grouped_assoc_item(ParseStream& in, ItemContext context) -> Item* {
  // Everything is read from the attempt's own stream. Returning before commit leaves `in` in front
  // of the group, so parse_item can still keep the group as raw tokens.
  Speculation attempt(in);
  Token open, close;
  ParseStream inner = attempt.stream().take_group(open, close);
  Attrs attrs;
  if (!parse_outer_attrs(inner, attrs)) return nullptr;
  Item* item = parse_item(inner, syntax::move(attrs), context);
  // One item has to fill the group. Tokens left after it would be lost if the group were replaced
  // by the item, so the attempt is dropped.
  if (item == nullptr || !inner.is_empty()) return nullptr;
  attempt.commit(in);
  return item;
}

// Which item other than a function starts here, after the visibility and
// `default`; decided by the first words alone, before anything is taken.
enum class ItemStart : uint8_t {
  None,
  ConstBlock,
  TypeConst,
  Const,
  Impl,
  Trait,
  Type,
  Struct,
  Enum,
  Union,
  Mod,
  Use,
  ExternCrate,
  ForeignMod,
  Static,
  Macro2,
  Reuse,
  MacroCall,
};

// `visible`: a visibility was written, which no macro invocation takes.
auto item_start(const ParseStream& in, bool visible) -> ItemStart {
  // Functions must have been ruled out with peek_fn before this is called, because it does not
  // look for `fn`: `const unsafe fn` would come out as Const, and `extern "C" fn` as ForeignMod.
  const Token& next = detail::token_at(in, 1);
  uint8_t second = next.keyword();
  switch (in.peek().keyword()) {
    case keyword_of("const"): {
      if (next.is_open(Delimiter::Brace)) return ItemStart::ConstBlock;
      // Looks past `unsafe` so that `const unsafe impl` and `const unsafe trait` are not mistaken
      // for constants. For `const N` it is simply the second word, which matches none of the tests
      // and gives Const.
      uint8_t next =
          second == keyword_of("unsafe") ? keyword_at(in, 2) : second;
      if (next == keyword_of("impl")) return ItemStart::Impl;
      if (next == keyword_of("trait") || next == keyword_of("auto")) {
        return ItemStart::Trait;
      }
      return ItemStart::Const;
    }
    case keyword_of("type"):
      return second == keyword_of("const") ? ItemStart::TypeConst
                                           : ItemStart::Type;
    case keyword_of("impl"):
      return ItemStart::Impl;
    case keyword_of("trait"):
      return ItemStart::Trait;
    case keyword_of("auto"):
      if (second == keyword_of("trait")) return ItemStart::Trait;
      // Leaves the switch instead of returning None, because a word such as `auto` or `union` may
      // still name a macro: `auto!{}` reaches the MacroCall test at the end.
      break;
    case keyword_of("unsafe"):
      switch (second) {
        case keyword_of("impl"):
          return ItemStart::Impl;
        case keyword_of("trait"):
          return ItemStart::Trait;
        case keyword_of("auto"):
          if (keyword_at(in, 2) == keyword_of("trait")) return ItemStart::Trait;
          break;
        case keyword_of("mod"):
          return ItemStart::Mod;
        case keyword_of("extern"):
          return ItemStart::ForeignMod;
        case keyword_of("static"):
          return ItemStart::Static;
        default:
          break;
      }
      break;
    case keyword_of("struct"):
      return ItemStart::Struct;
    case keyword_of("enum"):
      return ItemStart::Enum;
    case keyword_of("union"):
      if (is_name(in, next)) return ItemStart::Union;
      break;
    case keyword_of("mod"):
      return ItemStart::Mod;
    case keyword_of("use"):
      return ItemStart::Use;
    case keyword_of("extern"):
      return second == keyword_of("crate") ? ItemStart::ExternCrate
                                           : ItemStart::ForeignMod;
    case keyword_of("static"):
      return ItemStart::Static;
    case keyword_of("safe"):
      if (second == keyword_of("static")) return ItemStart::Static;
      break;
    case keyword_of("macro"):
      if (is_name(in, next)) return ItemStart::Macro2;
      break;
    default:
      break;
  }
  // These two come last, since they go by the shape of the tokens and not by a reserved word.
  // `reuse!(x)` fails the first test at its `!` and is then found to be a macro call.
  if (peek_reuse(in)) return ItemStart::Reuse;
  if (!visible && peek_macro_path(in)) return ItemStart::MacroCall;
  return ItemStart::None;
}

// The kinds a `default` (or `final`) may precede, besides functions.
auto can_be_default(ItemStart kind) -> bool {
  // peek_default looks at one word only and so lets more through. `default extern "C" {}` passes
  // it because of `default extern fn`, is then classified as ForeignMod, and is refused with the
  // help of this test.
  return kind == ItemStart::Const || kind == ItemStart::TypeConst ||
         kind == ItemStart::Impl || kind == ItemStart::Type;
}

// Skips the group next in the stream.
void skip_group(ParseStream& in) {
  Token open, close;
  in.take_group(open, close);
}

// Impl blocks and extern blocks cannot carry a visibility in the tree: one
// written is kept as raw tokens (the compiler's parser accepts and later
// rejects it). The block is parsed from a copy of the attributes, which stay
// here for the raw form.
auto copy_of(const ParseStream& in, const Attrs& attrs) -> Attrs {
  Attrs copy;
  copy.assign(in.arena(), attrs);
  return copy;
}
auto raw_if_visible(const ParseStream& in, Item* item, const Attrs& attrs,
                    const Visibility* vis, const Token* start) -> Item* {
  // The item has been parsed in full before this runs, even when its node is then dropped. That
  // parse moves `in` to the end of the item, which fixes the range make_verbatim copies, and a
  // null item still counts as a failure.
  if (item == nullptr || !has_visibility(vis)) return item;
  return make_verbatim(in, attrs, start);
}
auto parse_impl_item(ParseStream& in, const Attrs& attrs, const Visibility* vis,
                     Token default_kw, const Token* start) -> Item* {
  return raw_if_visible(in, parse_impl_rest(in, copy_of(in, attrs), default_kw),
                        attrs, vis, start);
}
auto parse_foreign_mod_item(ParseStream& in, const Attrs& attrs,
                            const Visibility* vis, const Token* start)
    -> Item* {
  return raw_if_visible(in, parse_foreign_mod_rest(in, copy_of(in, attrs)),
                        attrs, vis, start);
}

}  // namespace

// The attributes have been read by the caller. From there the steps are fixed: invisible groups,
// visibility, `default`, functions, and then the other kinds by item_start. `context` matters only
// for functions and for grouped items; the other kinds are parsed alike wherever they stand.
auto parse_item(ParseStream& in, Attrs attrs, ItemContext context) -> Item* {
  DepthGuard guard(in);
  if (!guard) return nullptr;
  // Taken before the visibility and `default`, so that raw items keep these words. The attributes
  // lie before it, which is why make_verbatim gets them separately.
  const Token* start = in.position();

  // Has to come before parse_visibility: a group that is a `$vis` fragment is left for that call,
  // while one that holds anything else is dealt with here.
  if (in.peek_group(Delimiter::None) && !none_group_is_visibility(in)) {
    // An `$item` fragment, or the `$path` of a macro invocation.
    if (detail::peek_punct_at(in, "!", 1))
      return parse_macro_item_rest(in, syntax::move(attrs));
    bool associated =
        context == ItemContext::Trait || context == ItemContext::Impl;
    // Only without attributes of its own in front: the grouped item is parsed with those found
    // inside the group, so outer ones would be dropped. With outer attributes the group is kept
    // raw, and they are printed in front of it.
    if (associated && attrs.empty()) {
      if (Item* item = parse_grouped_assoc_item(in, context)) return item;
    }
    // Reached for groups outside traits and impls, and for those that did not hold exactly one
    // suitable item. `in` still stands before the group, so it is skipped whole and copied.
    skip_group(in);
    return make_verbatim(in, attrs, start);
  }

  Visibility* vis = parse_visibility(in);
  if (vis == nullptr) return nullptr;
  Token default_kw;
  if (peek_default(in)) default_kw = take_next(in);

  // Functions are tested first because their qualifiers, such as `const`, `unsafe` and `extern`,
  // also begin other items that item_start would report.
  if (peek_fn(in, 0)) {
    return parse_fn_rest(in, syntax::move(attrs), vis, default_kw, context,
                         start);
  }
  ItemStart kind = item_start(in, has_visibility(vis));
  // `default` has already been taken, so its saved token gives the error both its place and its
  // quoted word.
  if (default_kw.present() && !can_be_default(kind)) {
    fail_quoting(in, default_kw, "expected item after ");
    return nullptr;
  }
  // Kinds with a node of their own get the attributes moved into them. Those that may end as raw
  // tokens get them by reference, because make_verbatim still has to print them; moving them there
  // would lose them.
  switch (kind) {
    case ItemStart::ConstBlock:
      // `const { .. }` among items: a const block item.
      take_next(in);
      skip_group(in);
      return make_verbatim(in, attrs, start);
    case ItemStart::TypeConst:
      // `type const N: usize = ..;`: an associated const usable as a type
      // argument.
      return parse_to_semi(in, attrs, start);
    case ItemStart::Const:
      return parse_const_rest(in, syntax::move(attrs), vis, default_kw);
    case ItemStart::Impl:
      return parse_impl_item(in, attrs, vis, default_kw, start);
    case ItemStart::Trait:
      return parse_trait_rest(in, syntax::move(attrs), vis);
    case ItemStart::Type:
      return parse_type_rest(in, syntax::move(attrs), vis, default_kw);
    case ItemStart::Struct:
      return parse_struct_rest(in, syntax::move(attrs), vis);
    case ItemStart::Enum:
      return parse_enum_rest(in, syntax::move(attrs), vis);
    case ItemStart::Union:
      return parse_union_rest(in, syntax::move(attrs), vis);
    case ItemStart::Mod:
      return parse_mod_rest(in, syntax::move(attrs), vis);
    case ItemStart::Use:
      return parse_use_rest(in, syntax::move(attrs), vis);
    case ItemStart::ExternCrate:
      return parse_extern_crate_rest(in, syntax::move(attrs), vis);
    case ItemStart::ForeignMod:
      return parse_foreign_mod_item(in, attrs, vis, start);
    case ItemStart::Static:
      return parse_static_rest(in, syntax::move(attrs), vis);
    case ItemStart::Macro2:
      return parse_macro2_rest(in, attrs, start);
    case ItemStart::Reuse:
      return parse_reuse_rest(in, attrs, start);
    case ItemStart::MacroCall:
      return parse_macro_item_rest(in, syntax::move(attrs));
    case ItemStart::None:
      break;
  }
  // Also the result for a macro call with a visibility in front, such as `pub m!();`, since
  // item_start does not report MacroCall when one was written.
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
