// The rewriting as a whole: items in, tokens and spans out.
#include "expand.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"
#include "syntax/parse.h"

namespace velkan {
namespace {

using testing::Expansion;

// Feeds small Rust items through the attribute macro and compares the resulting tokens and their
// source positions with hand-written expectations. Most tests walk a table of rows: each row
// builds an Expansion, whose constructor lexes the arguments and the item and calls velkan(), and
// the output is then queried. matches() compares the whole output and contains() looks for a run
// of tokens inside it, so tests of one detail use the second. The constants and boxed() hold the
// generated text that many rows share, so a change to what the macro writes into signatures has to
// be mirrored there.
constexpr const char* kMustUse = "#[must_use]";
// Goes on trait methods without a body. The rows below expect it after kMustUse and directly
// before the function.
constexpr const char* kShortLints =
    "#[allow(elided_named_lifetimes, clippy::type_complexity, "
    "clippy::type_repetition_in_bounds)]";
// Goes on trait methods with a default body and on impl methods, even an impl method that ends in
// `;` (see the "bodiless impl method" row).
constexpr const char* kLongLints =
    "#[allow(elided_named_lifetimes, clippy::async_yields_async, "
    "clippy::diverging_sub_expression, clippy::let_unit_value, "
    "clippy::needless_arbitrary_self_type, "
    "clippy::no_effect_underscore_binding, "
    "clippy::shadow_same, clippy::type_complexity, "
    "clippy::type_repetition_in_bounds, "
    "clippy::used_underscore_binding)]";

// Builds the return type that replaces an `async fn`'s own. For example, boxed("String", false)
// gives `-> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = String> + 'velkan>>`. `send`
// is false only for items expanded under `?Send`.
auto boxed(const std::string& output, bool send = true) -> std::string {
  return "-> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = " +
         output + "> + " + (send ? "::core::marker::Send + " : "") +
         "'velkan>>";
}

// An `async fn` with no written return type yields `()`, so this is the return type of most rows.
const std::string kUnit = boxed("()");
// The expansion of an empty body behind `&self`. The receiver is moved into the future as `__self`
// even though nothing uses it, and the user's braces become the value of a unit-typed `let`.
const std::string kSelfBody =
    "{ Box::pin(async move { let __self = self; let _: () = {}; }) }";

// One full input and output pair. `expected` owns its text because the rows assemble it from the
// shared pieces at run time.
struct Case {
  const char* name;
  // The text between the attribute's parentheses; empty stands for the attribute written without
  // any.
  const char* args;
  const char* input;
  std::string expected;
};

// The expected strings fix the order of the whole signature: the user's attributes, the generated
// ones, then the method's own lifetimes, the `'lifeN` ones, `'velkan`, and type parameters last.
// In the `where` clause `Self` comes last. Lifetimes declared on the impl also get a predicate, so
// `impl<'a>` adds `'a: 'velkan` although `'a` is not in the method's list.
TEST(ExpandTest, CompleteSignatures) {
  const Case cases[] = {
      {"trait method without body", "", "trait T { async fn f(&self); }",
       std::string("trait T { ") + kMustUse + kShortLints +
           " fn f<'life0, 'velkan>(&'life0 self) " + kUnit +
           " where 'life0: 'velkan, Self: 'velkan; }"},
      {"trait method with default body", "", "trait T { async fn f(&self) {} }",
       std::string("trait T { ") + kMustUse + kLongLints +
           " fn f<'life0, 'velkan>(&'life0 self) " + kUnit +
           " where 'life0: 'velkan, Self: ::core::marker::Sync + 'velkan " +
           kSelfBody + " }"},
      {"Sync supertrait", "", "trait T: Sync { async fn f(&self) {} }",
       std::string("trait T: Sync { ") + kMustUse + kLongLints +
           " fn f<'life0, 'velkan>(&'life0 self) " + kUnit +
           " where 'life0: 'velkan, Self: 'velkan " + kSelfBody + " }"},
      {"?Send", "?Send", "trait T { async fn f(&self) {} }",
       std::string("trait T { ") + kMustUse + kLongLints +
           " fn f<'life0, 'velkan>(&'life0 self) " + boxed("()", false) +
           " where 'life0: 'velkan, Self: 'velkan " + kSelfBody + " }"},
      {"&mut self default body", "", "trait T { async fn f(&mut self) {} }",
       std::string("trait T { ") + kMustUse + kLongLints +
           " fn f<'life0, 'velkan>(&'life0 mut self) " + kUnit +
           " where 'life0: 'velkan, Self: ::core::marker::Send + 'velkan "
           "{ Box::pin(async move { let mut __self = self; let _: () = {}; }) "
           "} }"},
      {"impl method", "", "impl T for S { async fn f(&self) {} }",
       std::string("impl T for S { ") + kLongLints +
           " fn f<'life0, 'velkan>(&'life0 self) " + kUnit +
           " where 'life0: 'velkan, Self: 'velkan " + kSelfBody + " }"},
      {"impl lifetimes", "",
       "impl<'a> Tr<'a> for S<'a> { async fn f(&self, x: &'a str, y: &str) {} "
       "}",
       std::string("impl<'a> Tr<'a> for S<'a> { ") + kLongLints +
           " fn f<'life0, 'life1, 'velkan>(&'life0 self, x: &'a str, y: "
           "&'life1 str) " +
           kUnit +
           " where 'a: 'velkan, 'life0: 'velkan, 'life1: 'velkan, Self: "
           "'velkan " +
           kSelfBody + " }"},
      {"own type parameter", "", "trait T { async fn g<T: Clone>(x: T); }",
       std::string("trait T { ") + kMustUse + kShortLints +
           " fn g<'velkan, T>(x: T) " + kUnit + " where T: 'velkan + Clone; }"},
      {"nothing borrowed", "", "trait T { async fn h(x: bool); }",
       std::string("trait T { ") + kMustUse + kShortLints +
           " fn h<'velkan>(x: bool) " + kUnit + "; }"},
      {"own lifetime parameter", "", "trait T { async fn f<'a>(&'a self); }",
       std::string("trait T { ") + kMustUse + kShortLints +
           " fn f<'a, 'velkan>(&'a self) " + kUnit +
           " where 'a: 'velkan +, Self: 'velkan; }"},
      {"return type", "", "trait T { async fn f(&self) -> String; }",
       std::string("trait T { ") + kMustUse + kShortLints +
           " fn f<'life0, 'velkan>(&'life0 self) " + boxed("String") +
           " where 'life0: 'velkan, Self: 'velkan; }"},
      {"no async: untouched", "",
       "trait T { fn f(&self); const N: u8; type A; }",
       "trait T { fn f(&self); const N: u8; type A; }"},
      {"attributes stay first", "",
       "trait T { #[doc = \"x\"] #[must_use] async fn f(); }",
       std::string("trait T { #[doc = \"x\"] #[must_use] ") + kMustUse +
           kShortLints + " fn f<'velkan>() " + kUnit + "; }"},
      {"bodiless impl method", "",
       "impl T for S { pub default async fn f(&self); fn g(&self); }",
       std::string("impl T for S { ") + kLongLints +
           " pub default fn f<'life0, 'velkan>(&'life0 self) " + kUnit +
           " where 'life0: 'velkan, Self: 'velkan; fn g(&self); }"},
  };
  for (const Case& c : cases) {
    Expansion expansion(c.args, c.input);
    // matches() returns an AssertionResult that carries both token texts, so a failure shows the
    // difference and c.name only has to say which row it was.
    EXPECT_TRUE(expansion.matches(c.expected)) << c.name;
  }
}

// A parameter's bounds move from the angle brackets to the `where` clause, behind `'velkan`: `T:
// Clone + Send` leaves `T` in the list and gives `T: 'velkan + Clone + Send`. With no bounds the
// `+` stays at the end, which Rust accepts. A parameter with an attribute keeps its bounds inline,
// because a separate predicate would still name it after `cfg` had removed it. Const parameters
// take no lifetime bound.
TEST(ExpandTest, GenericParameterBounds) {
  struct Row {
    const char* params;
    const char* printed;
    // The full `where` clause expected, or empty when there must be none.
    const char* predicates;
  };
  const Row rows[] = {
      {"T", "'velkan, T", " where T: 'velkan +"},
      {"T: Clone + Send", "'velkan, T", " where T: 'velkan + Clone + Send"},
      {"T: ?Sized", "'velkan, T", " where T: 'velkan + ?Sized"},
      {"'a", "'a, 'velkan", " where 'a: 'velkan +"},
      {"'a: 'b, 'b", "'a, 'b, 'velkan",
       " where 'a: 'velkan + 'b, 'b: 'velkan +"},
      {"#[cfg(x)] T: Clone", "'velkan, #[cfg(x)] T: Clone + 'velkan", ""},
      {"#[cfg(x)] T", "'velkan, #[cfg(x)] T: 'velkan", ""},
      {"const N: usize", "'velkan, const N: usize", ""},
  };
  for (const Row& row : rows) {
    // The method has no receiver, argument or body, so whatever appears in the `where` clause
    // comes from the parameter list under test.
    Expansion expansion(
        "", std::string("trait T { async fn f<") + row.params + ">(); }");
    EXPECT_TRUE(expansion.matches(std::string("trait T { ") + kMustUse +
                                  kShortLints + " fn f<" + row.printed +
                                  ">() " + kUnit + row.predicates + "; }"))
        << row.params;
  }
}

// The boxed future holds the receiver and must be Send, which decides the bound on `Self`: `&Self`
// is Send only if `Self` is Sync, an owned or `&mut` receiver needs Send, and `Arc<Self>` needs
// both. A bound that the trait already has as a supertrait is left out, so `trait T: Sync` with
// `Arc<Self>` leaves just Send.
TEST(ExpandTest, SelfPredicateFollowsTheReceiverAndSupertraits) {
  struct Row {
    const char* trait;
    const char* method;
    const char* predicate;
  };
  // These strings run from `Self` to `'velkan`, so a row that expects one bound cannot pass on
  // output that has two, nor can `bare` pass on output with an inferred bound.
  const char* sync = "Self: ::core::marker::Sync + 'velkan";
  const char* send = "Self: ::core::marker::Send + 'velkan";
  const char* both =
      "Self: ::core::marker::Sync + ::core::marker::Send + 'velkan";
  const char* bare = "Self: 'velkan";
  // The snippets are only parsed, so names such as `Arc` or an undeclared `'a` need not resolve.
  // Supertraits are recognised by spelling: `Sync`, `std::marker::Sync` and `::core::marker::Sync`
  // count, while `marker::Sync` and a `where Self: Sync` clause do not, and the bound is then
  // added anyway.
  const Row rows[] = {
      {"trait T", "async fn f(&self) {}", sync},
      {"trait T", "async fn f(&'a self) {}", sync},
      {"trait T", "async fn f(self: &Self) {}", sync},
      {"trait T", "async fn f(self: &Arc<Self>) {}", sync},
      {"trait T", "async fn f(&mut self) {}", send},
      {"trait T", "async fn f(self: &mut Self) {}", send},
      {"trait T", "async fn f(self) {}", send},
      {"trait T", "async fn f(mut self) {}", send},
      {"trait T", "async fn f(self: Box<Self>) {}", send},
      {"trait T", "async fn f(self: Pin<&mut Self>) {}", send},
      {"trait T", "async fn f(self: Rc<Self>) {}", send},
      {"trait T", "async fn f(self: Arc<Self>) {}", both},
      {"trait T", "async fn f(self: std::sync::Arc<Self>) {}", both},
      {"trait T", "async fn f(self: Arc<Box<Self>>) {}", send},
      {"trait T", "async fn f() { Self::g().await }", send},
      {"trait T: Send + Sync", "async fn f(self: Arc<Self>) {}", bare},
      {"trait T: Sync", "async fn f(self: Arc<Self>) {}", send},
      {"trait T: std::marker::Sync", "async fn f(&self) {}", bare},
      {"trait T: ::core::marker::Sync", "async fn f(&self) {}", bare},
      {"trait T: marker::Sync", "async fn f(&self) {}", sync},
      {"trait T: 'static", "async fn f(&self) {}", sync},
      {"trait T where Self: Sync", "async fn f(&self) {}", sync},
  };
  for (const Row& row : rows) {
    Expansion expansion("", std::string(row.trait) + " { " + row.method + " }");
    EXPECT_TRUE(expansion.contains(row.predicate))
        << row.trait << " { " << row.method << " }\n  " << expansion.text();
  }
  // Only the signature counts in an impl block; a trait method without a
  // default body gets no inferred bound.
  EXPECT_FALSE(
      Expansion("", "impl T for S { async fn f() { Self::g().await } }")
          .contains("where"));
  // The `;` in the fragment pins the predicate to the end of the signature, so nothing may follow
  // it.
  EXPECT_TRUE(Expansion("", "trait T { async fn f(&self); }")
                  .contains("Self: 'velkan;"));
}

// A body with a nameable return type starts with an `if let` on `None::<Ret>` that never runs its
// branch but tells the compiler the type of the async block before it reaches the user's code.
// `impl Trait` cannot be written there, so `_` takes its place. If the return type is an
// associated type defined as `impl Trait`, the body is left without either annotation; that
// definition may come after the methods, as `type Stream` does here. A `mut` on an argument moves
// from the signature to the `let` inside the future.
TEST(ExpandTest, Bodies) {
  const Case cases[] = {
      {"general branch", "",
       "impl Tr for S { async fn get(&self, key: String) -> Option<u32> { "
       "self.map.get(&key).copied() } }",
       std::string("impl Tr for S { ") + kLongLints +
           " fn get<'life0, 'velkan>(&'life0 self, key: String) " +
           boxed("Option<u32>") +
           " where 'life0: 'velkan, Self: 'velkan { Box::pin(async move { "
           "if let ::core::option::Option::Some(__ret) = "
           "::core::option::Option::None::<Option<u32>> "
           "{ #[allow(unreachable_code)] return __ret; } let __self = self; "
           "let key = key; "
           "let __ret: Option<u32> = { __self.map.get(&key).copied() }; "
           "#[allow(unreachable_code)] __ret }) } }"},
      {"mut receiver and argument", "",
       "impl Tr for S { async fn run(&mut self, mut n: u32) { self.n += n; } }",
       std::string("impl Tr for S { ") + kLongLints +
           " fn run<'life0, 'velkan>(&'life0 mut self, n: u32) " + kUnit +
           " where 'life0: 'velkan, Self: 'velkan { Box::pin(async move { let "
           "mut __self = self; "
           "let mut n = n; let _: () = { __self.n += n; }; }) } }"},
      {"impl Trait return", "",
       "impl Tr for S { async fn make() -> impl Iterator<Item = u32> { 0..3 } "
       "}",
       std::string("impl Tr for S { ") + kLongLints + " fn make<'velkan>() " +
           boxed("impl Iterator<Item = u32>") +
           " { Box::pin(async move { if let "
           "::core::option::Option::Some(__ret) = "
           "::core::option::Option::None::<_> { #[allow(unreachable_code)] "
           "return __ret; } "
           "let __ret: _ = { 0..3 }; #[allow(unreachable_code)] __ret }) } }"},
      {"impl Trait associated type", "",
       "impl Tr for S { async fn open(&self) -> Self::Stream { x } async fn "
       "fresh() -> Self::Stream { x; y } "
       "type Stream = impl Sized; }",
       std::string("impl Tr for S { ") + kLongLints +
           " fn open<'life0, 'velkan>(&'life0 self) " + boxed("Self::Stream") +
           " where 'life0: 'velkan, Self: 'velkan { Box::pin(async move { "
           "let __self = self; { x } }) } " +
           kLongLints + " fn fresh<'velkan>() " + boxed("Self::Stream") +
           " where Self: 'velkan { Box::pin(async move { x; y }) } "
           "type Stream = impl Sized; }"},
  };
  for (const Case& c : cases) {
    Expansion expansion(c.args, c.input);
    EXPECT_TRUE(expansion.matches(c.expected)) << c.name;
  }
}

// Arguments are rebound inside the async block so that the future owns them. A pattern cannot
// simply be repeated there, so the parameter is renamed `__argN` and the pattern moves to the
// `let`. N is the position in the whole list with the receiver counted: after `&self` the first
// pattern is `__arg1`, without a receiver it is `__arg0`.
TEST(ExpandTest, ArgumentRebinding) {
  Expansion pair(
      "",
      "impl T for S { async fn pair(&self, (a, b): (u32, u32), _: u32, "
      "#[cfg(unix)] c: u32, #[allow(x)] d: u32, name: &str) -> u32 { a + b + c "
      "} }");
  // `#[cfg]` and other attributes stay on the parameter. `name` takes `'life1` because the
  // receiver already has `'life0`.
  EXPECT_TRUE(pair.contains(
      "(&'life0 self, __arg1: (u32, u32), __arg2: u32, #[cfg(unix)] c: u32, "
      "#[allow(x)] d: u32, name: &'life1 str)"))
      << pair.text();
  // `#[cfg(unix)]` is repeated on the `let`, which would otherwise name a missing argument, while
  // `#[allow(x)]` is not. `_` is given a name and rebound too, so its value is dropped with the
  // future and not when the call returns. `name` is a reference and gets no `let`, hence `let
  // __ret` right after `d`.
  EXPECT_TRUE(pair.contains(
      "let __self = self; let (a, b) = { let __arg1 = __arg1; __arg1 }; "
      "let __arg2 = __arg2; #[cfg(unix)] let c = c; let d = d; let __ret"))
      << pair.text();
  Expansion shared("",
                   "impl T for S { async fn f(#[cfg(x)] ref t: String) {} }");
  // `ref` leaves the signature, so the parameter is a plain by-value binding.
  EXPECT_TRUE(shared.contains("(#[cfg(x)] t: String)")) << shared.text();
  // The first `let` moves the value into the future and the second borrows it there. Both need the
  // `cfg`, since either would fail to compile if the argument were configured away.
  EXPECT_TRUE(shared.contains("#[cfg(x)] let t = t; #[cfg(x)] let t = &t;"))
      << shared.text();
  Expansion patterns(
      "",
      "impl T for S { async fn f((mut a, mut b): (u8, u8), ref mut s: String, "
      "&(x, y): &(u8, u8), mut r: (&str)) {} }");
  // A tuple pattern with `mut` bindings gives a `mut __arg0`, but a pattern on a reference type,
  // `&(x, y)`, keeps its place in the signature. A reference inside parentheses still receives its
  // lifetime.
  EXPECT_TRUE(
      patterns.contains("(mut __arg0: (u8, u8), s: String, &(x, y): &'life0 "
                        "(u8, u8), r: (&'life1 str))"))
      << patterns.text();
  // A pattern that ended Joint before its `:` does not join the `=`.
  Expansion range("", "impl T for S { async fn f(&self, k..: u8) {} }");
  EXPECT_TRUE(range.contains("let k.. = { let __arg1 = __arg1; __arg1 };"))
      << range.text();
  // `ref` bindings keep their reference types: `s` is `&mut String`.
  EXPECT_TRUE(
      patterns.contains("let (mut a, mut b) = { let __arg0 = __arg0; __arg0 }; "
                        "let mut s = s; let s = &mut s; let mut r = r;"))
      << patterns.text();
}

TEST(ExpandTest, SpansPointAtTheUsersTokens) {
  Expansion e("",
              "impl T for S {\n  async fn f(&self, (a, b): (u8, u8), x: impl "
              "Sized) {}\n}");
  EXPECT_EQ(e.where(e.find("fn")->span()), "2:3");             // `async`
  // A lifetime is two tokens, the apostrophe and the name, so the search text has no apostrophe.
  EXPECT_EQ(e.where(e.find("life0")->span()), "2:14");         // `&`
  // Mixed-site hygiene keeps the generated local apart from a variable of the same name in the
  // user's code, while the position still leads to the pattern.
  EXPECT_EQ(e.where(e.find("__arg1")->span()), "mixed@2:21");  // the pattern
  EXPECT_EQ(e.where(e.find("Box")->span()), "call-site");  // in the return type
  // The second argument skips one match: the first `Box` is in the return type, the second in the
  // body.
  EXPECT_EQ(e.where(e.find("Box", 1)->span()),
            "2:3");  // `Box::pin` of the body
  EXPECT_EQ(e.where(e.find("velkan")->span()), "call-site");  // the parameter
  EXPECT_EQ(e.where(e.find("__self")->span()), "2:15");       // `self`
  // `impl 'velkan + Sized`: the bound at `impl`.
  const syntax::Token* impl = e.find("impl", 1);
  // Skipping one match passes over the `impl` that opens the item. The pointer must be checked
  // before the next lines step from it to the apostrophe, the name and the `+` of the inserted
  // bound.
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(e.where((impl + 1)->span()), "2:42");
  EXPECT_EQ(e.where((impl + 2)->span()), "2:42");
  EXPECT_EQ(e.where((impl + 3)->span()), "2:42");  // its `+`
  // The method has no generics of its own, so the macro writes both angle brackets and takes their
  // positions from the tokens around them.
  Expansion h("", "trait T {\n  async fn h(x: bool);\n}");
  EXPECT_EQ(h.where(h.find("<")->span()), "2:12");  // the name
  EXPECT_EQ(h.where(h.find(">")->span()), "2:13");  // `(x: bool)`
}

// `'velkan` is inserted as the first bound of each `impl Trait` in the argument's type, nested
// ones included. Behind `&`, `*const` or `->` the type also needs parentheses, because `&impl A +
// B` is ambiguous; one that is already parenthesised gets no second pair. Code inside an array
// length is not part of the signature and stays as it is.
TEST(ExpandTest, ImplTraitArguments) {
  struct Row {
    const char* type;
    const char* expected;
  };
  const Row rows[] = {
      {"impl Tr", "impl 'velkan + Tr"},
      {"impl Tr + 'a", "impl 'velkan + Tr + 'a"},
      {"&impl Tr", "&'life0 (impl 'velkan + Tr)"},
      {"&mut impl Tr", "&'life0 mut (impl 'velkan + Tr)"},
      {"*const impl Tr", "*const (impl 'velkan + Tr)"},
      {"fn() -> impl Tr", "fn() -> (impl 'velkan + Tr)"},
      // Not valid Rust (rustc rejects `impl` there), but rustc must see the
      // user's fault, not an ambiguous `+` in tokens the macro wrote.
      {"&dyn Fn() -> impl Tr", "&'life0 dyn Fn() -> (impl 'velkan + Tr)"},
      {"impl FnOnce(u8) -> impl Tr",
       "impl 'velkan + FnOnce(u8) -> (impl 'velkan + Tr)"},
      {"&(impl Tr)", "&'life0 (impl 'velkan + Tr)"},
      {"Box<impl Tr>", "Box<impl 'velkan + Tr>"},
      {"impl Iterator<Item = impl Debug>",
       "impl 'velkan + Iterator<Item = impl 'velkan + Debug>"},
      {"[u8; { fn f(_: impl Tr) {} 3 }]", "[u8; { fn f(_: impl Tr) {} 3 }]"},
  };
  for (const Row& row : rows) {
    Expansion e("",
                std::string("trait T { async fn f(x: ") + row.type + "); }");
    // The opening `(x: ` and the closing `)` force the whole type to match, so stray tokens at
    // either end fail the row.
    EXPECT_TRUE(e.contains(std::string("(x: ") + row.expected + ")"))
        << row.type << "\n  " << e.text();
  }
}

// Numbers are handed out from left to right, the receiver first. `'_` counts like an omitted
// lifetime, so `Wrapper<'_, &u8>` uses two, `'life3` and `'life4`, and `&&u8` uses the next two.
// The named `'a` uses none, and `'_` as a bound of `dyn` is kept as written.
TEST(ExpandTest, CollectsLifetimesInOrder) {
  Expansion e("",
              "trait T { async fn f(&self, a: &str, b: &'_ str, c: &'a str, d: "
              "Wrapper<'_, &u8>, "
              "e: &&u8, g: Box<dyn Tr + '_>, h: impl Fn(&u8)); }");
  EXPECT_TRUE(
      e.contains("fn f<'life0, 'life1, 'life2, 'life3, 'life4, 'life5, 'life6, "
                 "'life7, 'velkan>"
                 "(&'life0 self, a: &'life1 str, b: &'life2 str, c: &'a str, "
                 "d: Wrapper<'life3, &'life4 u8>, e: &'life5 &'life6 u8, g: "
                 "Box<dyn Tr + '_>, "
                 "h: impl 'velkan + Fn(&'life7 u8))"))
      << e.text();
}

// `self` is a keyword that a `let` cannot bind, so the body has to use `__self`. The replacement
// reaches into macro arguments and `macro_rules!` bodies, but leaves the path prefix `self::`,
// string literals, the type `Self`, and a nested function with its own `self` receiver.
TEST(ExpandTest, ReplacesSelfInBodies) {
  Expansion e("",
              "impl T for S { async fn f(&self) { let c = || self.x + 1; "
              "log!(self.name); "
              "macro_rules! get { () => { self.y } } m!(fn g(&self) {}); "
              "self::util::h(); "
              "fn local(v: &Self) -> u32 { v.x } Self::g(self); vec![self.a]; "
              "m!(\"self\"); "
              "format!(\"{}\", self::helper(), self.b); } }");
  EXPECT_TRUE(e.contains(
      "{ let c = || __self.x + 1; log!(__self.name); macro_rules! get { () => "
      "{ __self.y } } "
      "m!(fn g(&self) {}); self::util::h(); fn local(v: &Self) -> u32 { v.x } "
      "Self::g(__self); vec![__self.a]; m!(\"self\"); format!(\"{}\", "
      "self::helper(), __self.b); }"))
      << e.text();
}

// On a bad item the whole output is a single `compile_error!`, with no part of the item kept. The
// arguments are checked first: `impl S { }` under `Sync` reports the arguments although the item
// is wrong too. The list of expected tokens shrinks as the parser advances, so after `unsafe` the
// message no longer offers `unsafe`.
TEST(ExpandTest, ItemErrors) {
  struct Row {
    const char* args;
    const char* input;
    const char* message;
  };
  const Row rows[] = {
      {"", "impl S { async fn f(&self) {} }", "expected a trait impl"},
      {"Sync", "impl S { }", "expected #[velkan] or #[velkan(?Send)]"},
      {"", "auto trait T {}",
       "expected one of: `unsafe`, `pub`, `trait`, `impl`"},
      {"", "unsafe auto trait T {}", "expected one of: `pub`, `trait`, `impl`"},
      {"", "unsafe fn f() {}", "expected one of: `pub`, `trait`, `impl`"},
      {"", "struct S;", "expected one of: `unsafe`, `pub`, `trait`, `impl`"},
      {"", "#[doc = \"x\"]",
       "unexpected end of input, expected one of: `unsafe`, `pub`, `trait`, "
       "`impl`"},
  };
  for (const Row& row : rows) {
    Expansion e(row.args, row.input);
    EXPECT_TRUE(e.matches(std::string("::core::compile_error! { \"") +
                          row.message + "\" }"))
        << row.input;
  }
}

// `macro_rules!` expansions hand over `$vis` and `$item` fragments inside
// invisible groups.
TEST(ExpandTest, InvisibleGroupsAroundTheVisibilityOrTheItem) {
  // The arena and the source map are declared before the streams, so they are destroyed after
  // them.
  syntax::Arena arena;
  syntax::SourceMap sources;
  // Tokens point into the source text, so callers must pass text that outlives the stream; the
  // string literals used here do.
  auto lexed = [&](std::string_view source) {
    auto result = syntax::lex(source, sources, arena);
    EXPECT_TRUE(result.ok()) << source;
    return std::move(result.stream());
  };
  // Wraps `inner` in a group without visible delimiters and puts `after` behind it. grouped(pub,
  // trait) gives an invisible group holding `pub`, followed by the bare trait tokens.
  auto grouped = [](syntax::TokenSlice inner, syntax::TokenSlice after) {
    syntax::TokenStream out;
    out.open_group(syntax::Delimiter::None, syntax::Span::call_site(),
                   syntax::Span::call_site());
    out.append(inner);
    out.close_group(syntax::Span::call_site());
    out.append(after);
    return out;
  };
  syntax::TokenStream trait = lexed("trait T { async fn f(&self); }");
  syntax::TokenStream pub = lexed("pub");
  std::string expected =
      testing::tokens_text(std::string("trait T { ") + kMustUse + kShortLints +
                           " fn f<'life0, 'velkan>(&'life0 self) " + kUnit +
                           " where 'life0: 'velkan, Self: 'velkan; }");
  const syntax::TokenStream items[] = {
      grouped(pub.entries(), trait.entries()),  // `$vis trait`
      grouped({}, trait.entries()),             // an empty `$vis`
      grouped(trait.entries(), {}),             // `$item`
  };
  for (const syntax::TokenStream& item : items) {
    // Such groups have no spelling in source text, so the item cannot go through Expansion and is
    // passed to velkan() as tokens.
    syntax::TokenStream out =
        velkan(syntax::TokenSlice(), item.entries(), arena);
    std::string text = testing::spaced(out.entries());
    // A search, not an equality check, because in the first item `pub` stands before the trait.
    // spaced() skips invisible delimiters, so one expected text serves all three items.
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
}

// With no `async fn` in the item nothing may be added: no lint attributes, no `where` clause, no
// `'velkan`.
TEST(ExpandTest, UnchangedItemsComeBackUnchanged) {
  const char* items[] = {
      "#[doc = \"x\"] #[inline] trait T { fn f(&self); }",
      "pub(super) trait T { const N: u8 = 1; }",
      "pub unsafe trait T {}",
      "unsafe impl T for S { fn f(&self) {} }",
      "impl<T: Clone> T for S<T> where T: Send { type A = u8; }",
  };
  for (const char* item : items) {
    Expansion e("", item);
    EXPECT_TRUE(e.matches(item)) << item;
  }
}

// A body nested close to the parser's limit: whatever the first parse
// accepts expands into an item that parses under the same limit; one level
// more is the nesting error, at the user's token.
TEST(ExpandTest, BodiesAtTheNestingLimitExpand) {
  struct Row {
    const char* before;  // the item up to the body's statements
    const char* after;
  };
  // The rows differ in return type, receiver and kind of item because each of these changes what
  // the macro wraps around the body, and with it how much nesting it adds.
  const Row rows[] = {
      {"impl T for S { async fn f(&self) -> u32 { ", " } }"},
      {"impl T for S { async fn f(&self) { ", "; } }"},
      {"impl T for S { async fn f() -> u32 { ", " } }"},
      {"trait T { async fn f(&self) -> u32 { ", " } }"},
      {"impl T for S { type A = impl Sized; async fn f(&self) -> Self::A { ",
       " } }"},
  };
  const std::pair<const char*, const char*> nests[] = {
      {"(", ")"}, {"{", "}"}, {"[", "]"}};
  for (const Row& row : rows) {
    for (const auto& [open, close] : nests) {
      // The deepest nesting that still expanded, or 0 if even the first attempt was refused.
      int expanded = 0;
      for (int n = 300; n < 1100; ++n) {
        // For n = 2 and `(` the body is `((1))`.
        std::string body;
        for (int i = 0; i < n; ++i) body += open;
        body += "1";
        for (int i = 0; i < n; ++i) body += close;
        Expansion e("", std::string(row.before) + body + row.after);
        syntax::TokenSlice out = e.output().entries();
        // `::core::compile_error!` lexes as two colons, `core`, two colons and then the macro's
        // name, which makes that name token 5. The size check comes first so that short output is
        // not read past its end.
        bool is_error = out.size() > 5 && out[5].is_keyword("compile_error");
        if (!is_error) {
          syntax::Arena arena;
          syntax::ParseState state(arena);
          // Parses the output afresh with a new state. Outer attributes are read first because
          // parse_item takes them as an argument, and the expansion puts some in front of methods
          // and statements as well.
          auto* item = syntax::parse_whole(
              out, state, [](syntax::ParseStream& in) -> syntax::Item* {
                syntax::Attrs attrs;
                if (!syntax::parse_outer_attrs(in, attrs)) return nullptr;
                return syntax::parse_item(in, std::move(attrs),
                                          syntax::ItemContext::Module);
              });
          // Null here means the first parse accepted the user's item but the generated wrapping
          // pushed it over the limit.
          ASSERT_NE(item, nullptr) << row.before << open << " x " << n << ": "
                                   << state.error().message();
          expanded = n;
          continue;
        }
        EXPECT_NE(e.text().find("nesting is too deep"), std::string::npos)
            << row.before << open << " x " << n << ": " << e.text();
        // At the user's token, not at the call site.
        EXPECT_TRUE(e.sources().has_location(out.back().span().location()))
            << row.before << open << " x " << n;
        // The first refusal marks the limit; deeper bodies would only repeat the same error.
        break;
      }
      // Guards against a run that proves nothing: at least 300 and 301 levels must have expanded
      // before the limit was met.
      EXPECT_GT(expanded, 300) << row.before << open;
    }
  }
}

}  // namespace
}  // namespace velkan
