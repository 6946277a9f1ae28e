// Items: every item kind prints back token for token; receivers, parameters
// and bodiless impl methods get the structure the macro relies on; errors
// stand where the compiler puts them.
#include <string>
#include <vector>

#include "syntax_test_util.h"

namespace syntax {
namespace {

using testing::parse_dump;
using testing::round_trips;
using testing::SyntaxFixture;

// Checks the Rust item parser from source text to syntax tree and back. The tests hand short Rust
// sources to a parse step, most often this one for a whole file, then compare printed tokens, tree
// dumps, short summaries or error text with the expected result. Two helpers reduce a parsed file
// to a summary string, one by parameters and one by item kinds, and return the error text in its
// place when parsing fails. The tests on macro fragments assemble their token streams by hand and
// call the parser on those, since source text cannot spell an invisible group.
auto file_step() {
  return [](ParseStream& in) { return parse_file(in); };
}

// One table row for the tests that compare strings. What the expected side holds depends on the
// loop that reads it: a parameter summary, a list of item kinds or an error message.
struct Case {
  const char* source;
  // Compared exactly, so spacing counts: the token printer puts a space between most tokens, which
  // is why `&self` is expected as `& self`.
  const char* expected;
};

// Runs with the default parse options. Several rows hold many items in one source, so a failure in
// one of them fails the whole row. Some rows are only syntactically valid, such as `struct S where
// T: X;`, because the parser checks form and not meaning.
TEST(ParseItems, RoundTrip) {
  const char* cases[] = {
      // functions
      "fn f() {}",
      "pub(crate) const async unsafe extern \"C\" fn f<'a, T: Copy>(x: &'a T) "
      "-> T where T: Clone { *x }",
      "const unsafe fn f() {} async unsafe fn g() {} extern fn h() {} unsafe "
      "extern \"C\" fn i() {}",
      "extern r\"C\" fn f() {} safe fn g() {}",
      "fn f(#[cfg(x)] a: u8, _: u8, mut x: u8, (a, b): (u8, u8), S { x, .. }: "
      "S, &y: &u8,) {}",
      "fn f(x: u8, ...) {} fn g(x: u8, args: ...) {} fn h(...,) {}",
      "extern \"C\" { fn f(x: u8, ..., y: u8); }",
      "fn f() -> impl Iterator<Item = u8> + 'static {}",
      "fn f();",
      "fn r#match() {}",
      // receivers
      "impl S { fn a(self) {} fn b(mut self) {} fn c(&self) {} fn d(&mut self) "
      "{} fn e(&'a self) {} fn f(&'a mut self, x: u8) {} }",
      "impl S { fn a(self: Box<Self>) {} fn b(mut self: Pin<&mut Self>) {} fn "
      "c(#[attr] &self,) {} }",
      // structs, enums, unions
      "struct S; struct T(); struct U {} pub struct V<T>(pub T, pub(crate) u8) "
      "where T: Copy;",
      "struct S<T> where T: Copy { pub a: T, #[x] b: u8, }",
      "struct S where T: X; struct D { x: u8 = 1, unsafe y: u8 }",
      "enum E { A, B(u8, u16), C { x: u8 }, D = 1 << 2, #[x] E = 3, pub F, }",
      "enum E<T> where T: Copy {}",
      "union U<T> where T: Copy { a: T, b: u8 }",
      "fn f() { union::g(); union U { a: u8 } }",
      // traits
      "pub unsafe trait T<'a>: Send + Sync + 'a where Self: Sized { "
      "#![allow(x)] const X: u8; const Y: u8 = 1; type A; type B: Clone = u8 "
      "where Self: Sized; fn f(&self); fn g(&self) {} async fn h(&self); m!(); "
      "n! {} }",
      "auto trait A {} unsafe auto trait B {} const trait C {} const unsafe "
      "trait D {} trait E: {}",
      "trait A = B + C; pub(crate) trait D<T> = E<T> where T: F; const trait G "
      "= H;",
      "trait T { final fn f() {} pub final const X: u8 = 1; final type A = u8; "
      "type const N: usize; } final impl T for S {}",
      "const { assert!(true) } #[cfg(x)] const {} const X: u8 = 1;",
      "trait T { default fn f() {} }",
      // impls
      "impl S {} impl<T> S<T> {} unsafe impl<T: Send> Send for S<T> {} impl "
      "!Send for S {} impl<T> !Sync for S<T> {}",
      "impl const Tr for S {} impl<T> const Tr for S<T> {} const impl Tr for S "
      "{} const unsafe impl Tr for S {}",
      "default impl<T> Tr for T {} default unsafe impl Tr for S {} default "
      "const impl Tr for S {}",
      "impl dyn Tr {} impl dyn Tr + Send {} impl ! {} impl Tr for ! {} impl<T> "
      "Tr for [T] {} impl <T as Tr>::Out {}",
      "impl<T> ::a::Tr<T> for S where T: Copy { #![doc = \"x\"] pub fn "
      "f(&self) {} default fn g() {} default type A = u8; const C: u8 = 0; "
      "type B = u8; m!(); }",
      "impl Tr for S { fn f(&self); async fn g(&self); #[a] pub default fn "
      "h(&self) -> u8 where Self: Sized; }",
      "impl<'a, const N: usize> Tr for S<'a, N> {} impl<> Tr for S {} "
      "impl<#[x] T> Tr for S {}",
      // modules, use, extern
      "mod m; pub mod n { #![allow(x)] fn f() {} } unsafe mod o {}",
      "use a; use a::b; use ::a::b; use a::{b, c::*, d as e, self}; use {a, "
      "b}; use a::b as _; use *; use ::*; use ::{a};",
      "use a::{self as b, super::c, crate::d, {e, f::{g}}}; use {::a}; use "
      "a::{}; pub(crate) use r#try::x;",
      "extern crate a; extern crate b as c; extern crate self as d; pub extern "
      "crate e as _;",
      "extern \"C\" { #![link(name = \"m\")] fn f(); pub static X: u8; static "
      "mut Y: u8; type T; m!(); }",
      "unsafe extern \"C\" { pub safe fn f(); pub unsafe fn g(); safe static "
      "X: u8; unsafe static Y: u8; } extern {}",
      // constants, statics, aliases
      "const X: u8 = 1; const _: () = (); pub const Y: &str = \"\"; const Z: "
      "u8;",
      "const C<T>: usize = 1 where T: Copy;",
      "static X: u8 = 0; static mut Y: u8 = 0; pub static Z: &str = \"\";",
      "type A = u8; type B<T> where T: X = Vec<T>; type C<T> = Vec<T> where T: "
      "X; pub type D<'a> = &'a u8;",
      "type E: Copy; type F<T>: Clone + Send where T: X = u8;",
      // macros
      "m!(); m![]; m! {} a::b!(x); macro_rules! m { () => {} } macro_rules! n "
      "( () => {} ); macro_rules! o [];",
      "macro m() {} pub macro n($x:expr) { $x } macro o { () => {} }",
      "#[doc = \"x\"] #[inline] fn f() {}",
      "reuse a::b; reuse T::{a, b as c} { x } reuse <S as T>::f; reuse T::*; "
      "impl S { pub reuse a::b as c; }",
      // attributes and the file
      "#![allow(x)] #![doc = \"y\"] #[a] mod m { #![b] #[c] fn f() {} }",
      "",
      // visibility where the tree has none (kept as raw tokens)
      "pub impl S {} pub extern \"C\" {}",
  };
  for (const char* source : cases) {
    // A soft expectation, so one failing row does not hide the rows after it. The source is
    // streamed into the message because all rows share this line.
    EXPECT_TRUE(round_trips(source, file_step())) << source;
  }
}

// Covers forms tied to the 2015 edition: trait methods whose parameters are a bare type, as in `fn
// f(u8)`, and `async` and `dyn` as plain function names, which later editions reserve as keywords.
TEST(ParseItems, RoundTripEdition2015) {
  ParseOptions options{.edition = Edition::E2015};
  const char* cases[] = {
      "trait T { fn f(u8); fn g(&self, &u8, Vec<u8>, x: u8); fn h(a::b, &&a: "
      "u8, mut c: u8); fn i(#[a] u8) {} }",
      "trait T { fn f(...); fn g(r#a: u8, dyn::a); }",
      "fn async() {} fn dyn() {}",
  };
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, file_step(), options)) << source;
  }
}

// `gen` is a keyword from the 2024 edition on, so `gen fn` needs this option. `safe fn` does not
// depend on it, as the default table above accepts it too.
TEST(ParseItems, RoundTripEdition2024) {
  ParseOptions options{.edition = Edition::E2024};
  const char* cases[] = {
      "gen fn f() {} async gen fn g() {} gen unsafe fn h() {}",
      "unsafe extern \"C\" { safe fn f(); }",
  };
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, file_step(), options)) << source;
  }
}

// One line per parameter of the first function in `source` (inside a trait
// or impl block when there is one): its node kind, the kinds of a typed
// parameter's pattern and type, and its tokens.
auto describe_params(std::string_view source, ParseOptions options = {})
    -> std::string {
  SyntaxFixture fixture(options);
  File* file = fixture.parse(source, file_step());
  // Failure comes back as text with an `error: ` prefix, so a caller can expect an error with the
  // same string comparison it uses for a summary.
  if (file == nullptr) return "error: " + fixture.error();
  // Only the first item is looked at, and front() is called without a size check. A source given
  // to this helper therefore needs at least one item, and a block it opens with needs at least one
  // member.
  Item* item = file->items.front();
  // Each of these three steps replaces the item with the first member of its block, so `impl S {
  // fn f(self) {} }` ends at `f`. A free function matches none of them and stays as it is.
  if (auto* trait = dyn_cast<ItemTrait>(item)) item = trait->items.front();
  if (auto* impl = dyn_cast<ItemImpl>(item)) item = impl->items.front();
  if (auto* block = dyn_cast<ItemForeignMod>(item)) item = block->items.front();
  auto* fn = dyn_cast<ItemFn>(item);
  // A bodiless method in an impl block ends here, because it is parsed as raw tokens and not as an
  // ItemFn. This is why the impl sources given to this helper write `{}` after the signature.
  if (fn == nullptr) return "not a function";
  std::string out;
  // Generic because it prints two unrelated node types, a parameter and the variadic tail. Each
  // call uses a fresh stream, so tokens from one node never run into the next.
  auto tokens = [](const auto& node) {
    TokenStream printed;
    print(node, printed);
    return to_string(printed);
  };
  // A pair joins a parameter with the separator after it. For `&'a mut self, x: u8` the first pair
  // has a comma and gives `Receiver: & 'a mut self ,`, while the second has none and gives
  // `FnArgTyped PatIdent TypePath: x : u8`.
  for (const auto& pair : fn->sig->inputs.pairs) {
    FnArg* arg = pair.value;
    out += node_kind_name(arg->kind);
    if (auto* typed = dyn_cast<FnArgTyped>(arg)) {
      // The pattern is null for an anonymous parameter such as `u8` in a 2015 trait, and for a
      // `...` that is followed by more parameters. The dash keeps the columns in place, as in
      // `FnArgTyped - TypePath: u8`.
      out += typed->pat != nullptr
                 ? " " + std::string(node_kind_name(typed->pat->kind))
                 : " -";
      out += " " + std::string(node_kind_name(typed->ty->kind));
    }
    out += ": " + tokens(*arg);
    // The comma belongs to the pair and not to the parameter, so printing the parameter alone
    // would lose it. Adding it here lets the tables check that separators are kept.
    if (pair.sep.present()) out += " ,";
    out += "\n";
  }
  // A trailing `...` is stored on the signature, outside the parameter list, so the loop above
  // never meets it. It owns its trailing comma, which is why `args: ...,` prints as `args : ...,`
  // without the space used for pair separators.
  if (fn->sig->variadic != nullptr) {
    out += "Variadic: " + tokens(*fn->sig->variadic) + "\n";
  }
  return out;
}

// Checks that the short forms, the typed forms such as `self: Box<Self>` and the `pin` forms all
// become one Receiver node. The last row is the counterexample: seeing `self` first is not enough,
// the parser must also look at what follows it.
TEST(ParseItems, Receivers) {
  const Case cases[] = {
      {"impl S { fn f(self) {} }", "Receiver: self\n"},
      {"impl S { fn f(mut self) {} }", "Receiver: mut self\n"},
      {"impl S { fn f(&self) {} }", "Receiver: & self\n"},
      {"impl S { fn f(&mut self) {} }", "Receiver: & mut self\n"},
      {"impl S { fn f(&'a self) {} }", "Receiver: & 'a self\n"},
      {"impl S { fn f(&'a mut self, x: u8) {} }",
       "Receiver: & 'a mut self ,\nFnArgTyped PatIdent TypePath: x : u8\n"},
      {"impl S { fn f(self: Box<Self>) {} }",
       "Receiver: self : Box < Self >\n"},
      {"impl S { fn f(mut self: Rc<Self>) {} }",
       "Receiver: mut self : Rc < Self >\n"},
      {"impl S { fn f(#[a] self) {} }", "Receiver: # [a] self\n"},
      {"impl S { fn f(&pin const self) {} }", "Receiver: & pin const self\n"},
      {"impl S { fn f(&'a pin mut self) {} }", "Receiver: & 'a pin mut self\n"},
      // `self::` starts a path pattern, not a receiver; `self` after the
      // first parameter is a pattern too.
      {"fn f(self::A: u8) {}", "FnArgTyped PatPath TypePath: self :: A : u8\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe_params(c.source), c.expected) << c.source;
  }
}

// Checks which pattern and type node each parameter gets, and where `...` ends up. As the last
// parameter it becomes the Variadic line, but in `(..., y: u8)` it stays in the list as a typed
// parameter with no pattern and a raw type.
TEST(ParseItems, Params) {
  const Case cases[] = {
      {"fn f(#[cfg(x)] a: u8, _: u8, mut x: u8) {}",
       "FnArgTyped PatIdent TypePath: # [cfg (x)] a : u8 ,\n"
       "FnArgTyped PatWild TypePath: _ : u8 ,\n"
       "FnArgTyped PatIdent TypePath: mut x : u8\n"},
      {"fn f((a, b): (u8, u8), &c: &u8) {}",
       "FnArgTyped PatTuple TypeTuple: (a , b) : (u8 , u8) ,\n"
       "FnArgTyped PatReference TypeReference: & c : & u8\n"},
      {"extern \"C\" { fn f(x: u8, ...); }",
       "FnArgTyped PatIdent TypePath: x : u8 ,\nVariadic: ...\n"},
      {"fn f(x: u8, args: ...,) {}",
       "FnArgTyped PatIdent TypePath: x : u8 ,\nVariadic: args : ...,\n"},
      // `...` before more parameters stays a parameter.
      {"extern \"C\" { fn f(..., y: u8); }",
       "FnArgTyped - TypeVerbatim: ... ,\nFnArgTyped PatIdent TypePath: y : "
       "u8\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe_params(c.source), c.expected) << c.source;
  }
}

// A parameter without a pattern needs both conditions at once, the 2015 edition and a trait. The
// first check has both, and the other two each drop one of them.
TEST(ParseItems, AnonymousParamsOnlyInEdition2015Traits) {
  ParseOptions e2015{.edition = Edition::E2015};
  // Named and anonymous parameters may be mixed in one list. The parser has to tell `&a: &u8`, a
  // pattern with a type, from `a::b`, which is a type alone although it also starts with a name.
  EXPECT_EQ(
      describe_params("trait T { fn f(&self, u8, &a: &u8, a::b); }", e2015),
      "Receiver: & self ,\n"
      "FnArgTyped - TypePath: u8 ,\n"
      "FnArgTyped PatReference TypeReference: & a : & u8 ,\n"
      "FnArgTyped - TypePath: a :: b\n");
  // Without the 2015 rule `u8` is read as a pattern, and the parser then wants a colon. Column 18
  // is the closing parenthesis: input that ends inside a group is reported at its closing
  // delimiter.
  EXPECT_EQ(describe_params("trait T { fn f(u8); }"),
            "error: 1:18: unexpected end of input, expected `:`");
  // The edition is right here but the block is an impl, so the same source shape fails in the same
  // way, now at column 17.
  EXPECT_EQ(describe_params("impl S { fn f(u8) {} }", e2015),
            "error: 1:17: unexpected end of input, expected `:`");
}

// Methods without a body inside an impl block stay raw tokens, attributes
// and all; in a trait they are functions.
TEST(ParseItems, BodilessImplMethodsAreVerbatim) {
  SyntaxFixture fixture;
  // The newline inside the literal ends the `/// doc` comment. Without it the rest of the source
  // would belong to the comment and the method would vanish.
  File* file = fixture.parse(
      "impl Tr for S { #[a] /// doc\n pub default async fn f(&self) -> u8; fn "
      "g(&self) {} }",
      file_step());
  ASSERT_NE(file, nullptr) << fixture.error();
  auto* impl = dyn_cast<ItemImpl>(file->items[0]);
  ASSERT_NE(impl, nullptr);
  ASSERT_EQ(impl->items.size(), 2u);
  auto* verbatim = dyn_cast<ItemVerbatim>(impl->items[0]);
  ASSERT_NE(verbatim, nullptr);
  // The doc comment shows up as a `#[doc = " doc"]` attribute, and the semicolon is part of the
  // raw tokens, so printing the node gives back the whole method.
  EXPECT_EQ(to_string(verbatim->tokens),
            "# [a] # [doc = \" doc\"] pub default async fn f (& self) -> u8 ;");
  // Exactly the input tokens, spans included.
  TokenSlice input = fixture.tokens().subspan(5, verbatim->tokens.size());
  EXPECT_TRUE(testing::same_tokens(input, verbatim->tokens));
  // The method after it has a body and is parsed as usual, so the raw run must have stopped at its
  // own semicolon.
  EXPECT_TRUE(isa<ItemFn>(impl->items[1]));

  // The same kind of method in a trait has real structure: a Signature with `async_kw` and a
  // Receiver, then `semi` where a body would otherwise stand.
  EXPECT_EQ(parse_dump("trait T { async fn f(&self); }", file_step()),
            "File\n"
            "  items: \n"
            "  ItemTrait\n"
            "    vis: \n"
            "    Visibility\n"
            "    trait_kw: trait\n"
            "    ident: T\n"
            "    brace_open: {\n"
            "    items: \n"
            "    ItemFn\n"
            "      vis: \n"
            "      Visibility\n"
            "      sig: \n"
            "      Signature\n"
            "        async_kw: async\n"
            "        fn_kw: fn\n"
            "        ident: f\n"
            "        paren_open: (\n"
            "        inputs: \n"
            "        Receiver\n"
            "          and_token: &\n"
            "          self_kw: self\n"
            "        paren_close: )\n"
            "      semi: ;\n"
            "    brace_close: }\n");
}

// What each source becomes, by node kinds: the file's items, and the items
// of a trait, impl, module or extern block in brackets.
auto item_kinds(std::string_view source) -> std::string {
  SyntaxFixture fixture;
  File* file = fixture.parse(source, file_step());
  if (file == nullptr) return "error: " + fixture.error();
  std::string out;
  // A lambda has no name for itself, so it takes itself as a second argument in order to recurse.
  // The return type must be written out, because the recursive call comes before it could be
  // deduced.
  auto list = [&](const ItemList& items, auto& self) -> void {
    for (const Item* item : items) {
      // A space goes between siblings but not at the start or just after an opening bracket.
      // `trait A = B; trait C {}` thus gives `ItemTraitAlias ItemTrait[]`.
      if (!out.empty() && out.back() != '[') out += ' ';
      out += node_kind_name(item->kind);
      const ItemList* inner = nullptr;
      if (auto* t = dyn_cast<ItemTrait>(item)) inner = &t->items;
      if (auto* i = dyn_cast<ItemImpl>(item)) inner = &i->items;
      // A module declared as `mod m;` has no braces and gets no brackets, which keeps it apart
      // from an empty `mod m {}`. The other three kinds get brackets even when they hold nothing.
      if (auto* m = dyn_cast<ItemMod>(item); m && m->brace_open.present())
        inner = &m->items;
      if (auto* f = dyn_cast<ItemForeignMod>(item)) inner = &f->items;
      if (inner != nullptr) {
        out += '[';
        self(*inner, self);
        out += ']';
      }
    }
  };
  list(file->items, list);
  return out;
}

// Pins down which node each leading word selects. The same `fn f();` is raw tokens in an impl and
// a function in a trait, extern block or module, and `union`, `default` and `auto` are ordinary
// macro names when `!` follows.
TEST(ParseItems, ItemKinds) {
  const Case cases[] = {
      {"impl S { fn f(); } trait T { fn f(); } extern { fn f(); } mod m { fn "
       "f(); }",
       "ItemImpl[ItemVerbatim] ItemTrait[ItemFn] ItemForeignMod[ItemFn] "
       "ItemMod[ItemFn]"},
      {"trait A = B; trait C {}", "ItemTraitAlias ItemTrait[]"},
      {"macro_rules! m {} m!(); macro n() {}",
       "ItemMacro ItemMacro ItemVerbatim"},
      {"union U { a: u8 } union!(); default!(); auto!();",
       "ItemUnion ItemMacro ItemMacro ItemMacro"},
      {"default impl T for S {} impl S { default fn f() {} default type A = "
       "u8; default const C: u8 = 0; }",
       "ItemImpl[] ItemImpl[ItemFn ItemType ItemConst]"},
      {"pub impl S {}", "ItemVerbatim"},
      {"extern crate a; extern \"C\" {} extern \"C\" fn f() {} unsafe extern "
       "{}",
       "ItemExternCrate ItemForeignMod[] ItemFn ItemForeignMod[]"},
      {"static S: u8 = 0; const C: u8 = 0; const fn f() {} const unsafe fn g() "
       "{}",
       "ItemStatic ItemConst ItemFn ItemFn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item_kinds(c.source), c.expected) << c.source;
  }
}

// Checks how an impl header is split. The `!` and the `const` are stored on the impl itself, so
// the trait path holds only the path: one segment for `!Tr<T>` and two for `const a::Tr`.
TEST(ParseItems, TraitImplParts) {
  SyntaxFixture fixture;
  File* file = fixture.parse(
      "impl<T> !Tr<T> for S {} impl const a::Tr for S {} impl<T> S<T> {}",
      file_step());
  ASSERT_NE(file, nullptr) << fixture.error();
  auto* negative = dyn_cast<ItemImpl>(file->items[0]);
  ASSERT_NE(negative, nullptr);
  EXPECT_TRUE(negative->bang.present());
  ASSERT_NE(negative->trait_path, nullptr);
  EXPECT_EQ(negative->trait_path->segments[0]->ident.text(), "Tr");
  auto* constant = dyn_cast<ItemImpl>(file->items[1]);
  EXPECT_TRUE(constant->const_kw.present());
  ASSERT_NE(constant->trait_path, nullptr);
  EXPECT_EQ(constant->trait_path->segments.size(), 2u);
  auto* inherent = dyn_cast<ItemImpl>(file->items[2]);
  // A null trait path is what marks an inherent impl. The type written after `impl<T>` is then the
  // self type, and the generics are still kept.
  EXPECT_EQ(inherent->trait_path, nullptr);
  EXPECT_TRUE(isa<TypePath>(inherent->self_ty));
  EXPECT_NE(inherent->generics, nullptr);
}

// Shows how the tree nests: the leading `::` belongs to the ItemUse, `a::` is a UsePath, and the
// braces are a UseGroup with one entry per name. The underscore in `as _` is stored as the rename
// like any other name.
TEST(ParseItems, UseTrees) {
  EXPECT_EQ(parse_dump("use ::a::{b as _, *};", file_step()),
            "File\n"
            "  items: \n"
            "  ItemUse\n"
            "    vis: \n"
            "    Visibility\n"
            "    use_kw: use\n"
            "    leading_colon: ::\n"
            "    tree: \n"
            "    UsePath\n"
            "      ident: a\n"
            "      colon2: ::\n"
            "      tree: \n"
            "      UseGroup\n"
            "        brace_open: {\n"
            "        items: \n"
            "        UseRename\n"
            "          ident: b\n"
            "          as_kw: as\n"
            "          rename: _\n"
            "        items: \n"
            "        UseGlob\n"
            "          star: *\n"
            "        brace_close: }\n"
            "    semi: ;\n");
}

// Positions are line and column, both counted from 1. When input ends inside a group the position
// is that of the closing delimiter, so `fn f(a:) {}` fails at 1:8, the `)`. At the end of the file
// there is no such token, and the message starts with `call_site` instead.
TEST(ParseItems, Errors) {
  const Case cases[] = {
      {"fn f() x", "1:8: expected one of: `->`, `where`, `{`, `;`"},
      {"fn f() -> u8 where x",
       "call_site: unexpected end of input, expected `:`"},
      {"fn () {}", "1:4: expected identifier"},
      {"fn f {}", "1:6: expected `(`"},
      {"fn f(a: u8 b: u8) {}", "1:12: expected `,`"},
      {"fn f(a:) {}", "1:8: unexpected end of input, expected type"},
      // `:::` is `::` then `:`, as the compiler reads it.
      {"fn f((a, b):::u8) {}", "1:12: expected `:`"},
      {"struct S { a:::u8 }", "1:13: expected `:`"},
      {"struct S x", "1:10: expected one of: `<`, `where`, `{`, `;`, `(`"},
      {"struct S(u8)", "call_site: unexpected end of input, expected `;`"},
      {"struct S where T: X = 1;", "1:21: expected `{` or `;`"},
      {"enum E { A B }", "1:12: expected `,`"},
      {"union U;", "1:8: expected `{`"},
      {"let x = 1;", "1:1: expected item"},
      {"pub m!();", "1:5: expected item"},
      {"m!()", "call_site: unexpected end of input, expected `;`"},
      {"mod m", "call_site: unexpected end of input, expected `;` or `{`"},
      {"use a::;", "1:8: expected one of: identifier, `*`, `{`"},
      {"use a::{b c};", "1:11: expected `,`"},
      {"use a", "call_site: unexpected end of input, expected `;`"},
      {"trait T { #[a] }", "1:16: unexpected end of input, expected item"},
      {"trait T { fn f(&self) }",
       "1:23: unexpected end of input, expected one of: `->`, `where`, `{`, "
       "`;`"},
      {"unsafe trait A = B;", "1:1: trait aliases cannot be `unsafe`"},
      {"impl dyn Tr for S {}", "1:6: expected a trait, found type"},
      {"impl Tr for S", "call_site: unexpected end of input, expected `{`"},
      {"default struct S;", "1:1: expected item"},
      {"default unsafe trait T {}", "1:1: expected item after `default`"},
      {"extern crate;", "1:13: expected identifier"},
      {"const X = 1;", "1:9: expected `:`"},
      {"static || 1;", "1:8: expected identifier"},
  };
  for (const Case& c : cases) {
    // A new fixture for each row keeps the error of one source from being seen by the next.
    SyntaxFixture fixture;
    // A null result signals failure, and the message is then read from the fixture. Both are
    // checked, so a parse that records an error but still returns a tree fails the row.
    EXPECT_EQ(fixture.parse(c.source, file_step()), nullptr) << c.source;
    EXPECT_EQ(fixture.error(), c.expected) << c.source;
  }
}

// The entry points of the macro's front end.
TEST(ParseItems, TraitAndImplEntryErrors) {
  // The item parser takes the attributes as an argument, so they are read first and moved in. If
  // reading them fails the step returns null, which the fixture's caller sees as any other failed
  // parse.
  auto trait_step = [](ParseStream& in) {
    Attrs attrs;
    return parse_outer_attrs(in, attrs) ? parse_item_trait(in, std::move(attrs))
                                        : nullptr;
  };
  auto impl_step = [](ParseStream& in) {
    Attrs attrs;
    return parse_outer_attrs(in, attrs) ? parse_item_impl(in, std::move(attrs))
                                        : nullptr;
  };
  // This entry point accepts only a trait, so it is stricter than the file parser: `trait T = A;`
  // is an alias in a file but fails here at the `=`. In `pub unsafe auto fn` the error stands at
  // `auto`, not at `fn`, as `auto` counts only when a trait follows.
  const Case trait_cases[] = {
      {"pub fn f() {}", "1:5: expected `trait`"},
      {"pub unsafe auto fn", "1:12: expected `trait`"},
      {"trait T = A;", "1:9: expected `{`"},
      {"trait T { fn f(&self) { let } }",
       "1:29: unexpected end of input, expected pattern"},
      {"trait T { fn f(&self, x: ) }",
       "1:26: unexpected end of input, expected type"},
  };
  for (const Case& c : trait_cases) {
    SyntaxFixture fixture;
    EXPECT_EQ(fixture.parse(c.source, trait_step), nullptr) << c.source;
    EXPECT_EQ(fixture.error(), c.expected) << c.source;
  }
  const Case impl_cases[] = {
      {"unsafe fn", "1:8: expected `impl`"},
      {"impl Tr for S { fn f(&self) -> }",
       "1:32: unexpected end of input, expected type"},
  };
  for (const Case& c : impl_cases) {
    SyntaxFixture fixture;
    EXPECT_EQ(fixture.parse(c.source, impl_step), nullptr) << c.source;
    EXPECT_EQ(fixture.error(), c.expected) << c.source;
  }
  // The entry points must also keep what comes before the keyword, here an attribute with
  // `unsafe`, and a bodiless method inside the block.
  EXPECT_TRUE(round_trips("#[a] unsafe impl<T> Tr for S<T> { fn f(&self); }",
                          impl_step));
  EXPECT_TRUE(round_trips("#[a] pub(crate) unsafe trait T: A { fn f(&self); }",
                          trait_step));
}

// The check answers whether an item starts here by looking ahead, mostly to separate items from
// expressions that begin with the same word. It is narrower than the file parser: `m!()` and
// `const { 1 }` are not items to it, though a file may hold `m!();` and a const block. Contextual
// words such as `union`, `auto` and `reuse` depend on the tokens after them, and `r#fn` is an
// identifier, not the keyword.
TEST(ParseItems, PeekItem) {
  struct PeekCase {
    const char* source;
    bool item;
  };
  const PeekCase cases[] = {
      {"fn f() {}", true},
      {"struct S;", true},
      {"enum E {}", true},
      {"union U {}", true},
      {"union.x", false},
      {"union::f()", false},
      {"trait T {}", true},
      {"impl S {}", true},
      {"mod m;", true},
      {"use a;", true},
      {"extern crate a;", true},
      {"extern \"C\" {}", true},
      {"extern fn f() {}", true},
      {"static X: u8 = 0;", true},
      {"static || 1", false},
      {"static move || 1", false},
      {"const X: u8 = 0;", true},
      {"const _: () = ();", true},
      {"const { 1 }", false},
      {"const || 1", false},
      {"const fn f() {}", true},
      {"const unsafe fn f() {}", true},
      {"unsafe fn f() {}", true},
      {"unsafe impl S {}", true},
      {"unsafe trait T {}", true},
      {"unsafe extern {}", true},
      {"unsafe mod m {}", true},
      {"unsafe { 1 }", false},
      {"async fn f() {}", true},
      {"async unsafe fn f() {}", true},
      {"async { 1 }", false},
      {"async move { 1 }", false},
      {"async || 1", false},
      {"auto trait T {}", true},
      {"auto", false},
      {"default fn f() {}", true},
      {"default()", false},
      {"pub fn f() {}", true},
      {"type A = u8;", true},
      {"macro_rules! m {}", true},
      {"macro m() {}", true},
      {"m!()", false},
      {"x + 1", false},
      {"r#fn", false},
      {"final fn f() {}", true},
      {"reuse a::b;", true},
      {"reuse + 1", false},
      {"reuse as u8", false},
      {"safe fn f() {}", true},
      {"gen { 1 }", false},
  };
  for (const PeekCase& c : cases) {
    SyntaxFixture fixture;
    // The stream is built directly because only the look ahead is tested. Sources such as
    // `union.x` or `x + 1` would fail as a file.
    TokenSlice tokens = fixture.lex(c.source);
    ParseStream in(tokens, fixture.state(), Span::call_site());
    EXPECT_EQ(peek_item(in), c.item) << c.source;
  }
}

// Invisible groups from `macro_rules!` fragments: a `$vis`, an `$item`, the
// `$trait:path` of an impl.
TEST(ParseItems, InvisibleGroups) {
  SyntaxFixture fixture;
  // The text is only a supply of tokens, picked by index below, and need not parse as it stands.
  // With delimiters counted, `pub` is 0, `fn f() {}` is 1 to 6, `struct S;` is 7 to 9, `Tr` is 10,
  // `impl` is 11 and `for X {}` is 12 to 15.
  TokenSlice lexed = fixture.lex("pub fn f() {} struct S; Tr impl for X {}");
  // `⟦pub⟧ fn f() {}`, `⟦struct S;⟧`, `impl ⟦Tr⟧ for X {}`
  TokenStream stream;
  // Wraps a run of lexed tokens in an invisible group. Such a group has no text of its own, so it
  // borrows the spans of its first and last tokens, and the count must be at least 1 for the last
  // one to exist.
  auto group = [&](size_t from, size_t count) {
    stream.open_group(Delimiter::None, lexed[from].span(), lexed[from].span());
    stream.append(lexed.subspan(from, count));
    stream.close_group(lexed[from + count - 1].span());
  };
  group(0, 1);
  stream.append(lexed.subspan(1, 6));
  group(7, 3);
  stream.append(lexed.subspan(11, 1));  // impl
  // Index 10 is appended after 11, which puts the grouped `Tr` behind `impl`.
  group(10, 1);
  stream.append(lexed.subspan(12, 4));
  ParseState& state = fixture.state();
  File* file = parse_whole(stream.entries(), state,
                           [](ParseStream& in) { return parse_file(in); });
  ASSERT_NE(file, nullptr) << state.error().message();
  ASSERT_EQ(file->items.size(), 3u);
  auto* fn = dyn_cast<ItemFn>(file->items[0]);
  ASSERT_NE(fn, nullptr);
  // The group around `pub` is recorded on the visibility node, so printing can restore it.
  EXPECT_TRUE(fn->vis->group_open.present());
  // At file level a grouped item is kept whole as raw tokens, unlike the same fragment inside a
  // trait or impl, which the next test covers.
  EXPECT_TRUE(isa<ItemVerbatim>(file->items[1]));
  auto* impl = dyn_cast<ItemImpl>(file->items[2]);
  ASSERT_NE(impl, nullptr);
  ASSERT_NE(impl->trait_path, nullptr);
  TokenStream printed;
  print(*file, printed);
  // Printing must bring back the invisible groups as well as the visible tokens, since the
  // comparison is against the assembled stream and not the lexed text.
  EXPECT_TRUE(testing::same_tokens(stream.entries(), printed.entries()));
}

// An `$item` fragment in an impl or a trait is the associated item it
// holds; its group is not kept.
TEST(ParseItems, ItemFragmentsInTraitsAndImpls) {
  SyntaxFixture fixture;
  // The words `__open` and `__close` mark where the invisible groups begin and end, which saves
  // picking tokens by index as in the test above.
  TokenStream stream = testing::with_groups(
      fixture,
      "impl T for S { __open async fn f(&self) {} __close } "
      "trait U { __open fn g(); __close }");
  ParseState& state = fixture.state();
  File* file = parse_whole(stream.entries(), state,
                           [](ParseStream& in) { return parse_file(in); });
  ASSERT_NE(file, nullptr) << state.error().message();
  ASSERT_EQ(file->items.size(), 2u);
  auto* impl = dyn_cast<ItemImpl>(file->items[0]);
  ASSERT_NE(impl, nullptr);
  ASSERT_EQ(impl->items.size(), 1u);
  EXPECT_TRUE(isa<ItemFn>(impl->items[0]));
  auto* trait = dyn_cast<ItemTrait>(file->items[1]);
  ASSERT_NE(trait, nullptr);
  ASSERT_EQ(trait->items.size(), 1u);
  // The method `g` has no body, yet it is a function here because the block is a trait. The group
  // around it does not change that rule.
  EXPECT_TRUE(isa<ItemFn>(trait->items[0]));
}

}  // namespace
}  // namespace syntax
