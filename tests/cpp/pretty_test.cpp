// The layout of velkan-expand's readable output, and its one promise: the
// text lexes back to the very tokens it was printed from, spacing included,
// with or without span comments.
#include "pretty.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "std_text.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"

namespace velkan::tools {
namespace {

// Holds the arena and source map that lex() filled next to the stream made from them, so a test
// can keep using tokens and look up their spans while the object lives. Members are destroyed in
// reverse order, so the stream goes before the two it was built with.
struct Lexed {
  syntax::Arena arena;
  syntax::SourceMap sources;
  syntax::TokenStream stream;

  // A constructor cannot use the ASSERT macros, because they return from the enclosing function,
  // so a lexing error is recorded with EXPECT and the test runs on. The stream then stays empty,
  // and a caller that needs tokens has to check for that itself.
  explicit Lexed(std::string_view text) {
    auto lexed = syntax::lex(text, sources, arena);
    EXPECT_TRUE(lexed.ok()) << (lexed.ok() ? "" : lexed.error().message());
    if (lexed.ok()) stream = std::move(lexed.stream());
  }
};

// Lexes printed text from scratch, with its own arena and source map, and returns the notation as
// an owned string that outlives both. The notation shows token text and which punctuation is
// joined, but no spans, so positions that moved with the layout do not count as a difference.
auto relexed_notation(std::string_view text) -> std::string {
  Lexed again(text);
  return syntax::to_string(again.stream);
}

// One row of the layout table; `name` serves only to identify the row in a failure message.
struct LayoutCase {
  std::string_view name;
  std::string_view input;
  std::string_view expected;
};

TEST(PrettyTest, LaysOutCommonShapes) {
  // The inputs carry no line breaks, so every newline and indent in `expected` comes from the
  // printer. Commas show the limit on its freedom: `T: Send + Sync,` keeps the one it had, while
  // `Self: 'velkan` gets none, since an added comma would be an extra token. After a where clause
  // the opening brace moves to its own line, and an empty body stays `{}` on the line it belongs
  // to.
  const LayoutCase cases[] = {
      {.name = "trait with a where clause on a declaration",
       .input =
           "pub trait Animal: Send + Sync { async fn name(&self) -> String; "
           "fn f<T: Into<String>>(&self, x: &'static str) -> "
           "Option<Box<dyn Fn(u8) -> u8 + Send>> where T: Clone; }",
       .expected = "pub trait Animal: Send + Sync {\n"
                   "    async fn name(&self) -> String;\n"
                   "    fn f<T: Into<String>>(&self, x: &'static str) -> "
                   "Option<Box<dyn Fn(u8) -> u8 + Send>>\n"
                   "    where\n"
                   "        T: Clone;\n"
                   "}\n"},
      {.name = "impl with a where clause, statements and else",
       .input =
           "impl<'a, T> Animal for Dog<'a, T> where T: Send + Sync, { fn "
           "name(&self) "
           "-> u8 { let x = a < b; if x { return 1; } else { foo(|a, b| a + b, "
           "&mut *y)? } } }",
       .expected = "impl<'a, T> Animal for Dog<'a, T>\n"
                   "where\n"
                   "    T: Send + Sync,\n"
                   "{\n"
                   "    fn name(&self) -> u8 {\n"
                   "        let x = a < b;\n"
                   "        if x {\n"
                   "            return 1;\n"
                   "        } else {\n"
                   "            foo(|a, b| a + b, &mut *y)?\n"
                   "        }\n"
                   "    }\n"
                   "}\n"},
      {.name =
           "boxed future: nested generics closed by >>, block inside a call",
       .input =
           "fn f<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn "
           "::core::future::Future<Output = ()> + ::core::marker::Send + "
           "'velkan>> where 'life0: 'velkan, Self: 'velkan { Box::pin(async "
           "move { let __self = self; let () = {}; }) }",
       .expected =
           "fn f<'life0, 'velkan>(&'life0 self) -> ::core::pin::Pin<Box<dyn "
           "::core::future::Future<Output = ()> + ::core::marker::Send + "
           "'velkan>>\n"
           "where\n"
           "    'life0: 'velkan,\n"
           "    Self: 'velkan\n"
           "{\n"
           "    Box::pin(async move {\n"
           "        let __self = self;\n"
           "        let () = {};\n"
           "    })\n"
           "}\n"},
      {.name = "attributes and fields on their own lines",
       .input =
           "#[doc = \" Docs.\"] #[allow(unused)] pub struct S { a: u8, pub b: "
           "Vec<u8>, }",
       .expected = "#[doc = \" Docs.\"]\n"
                   "#[allow(unused)]\n"
                   "pub struct S {\n"
                   "    a: u8,\n"
                   "    pub b: Vec<u8>,\n"
                   "}\n"},
      {.name = "use trees, turbofish, qualified paths, macros",
       .input = "use std::{fmt, io::{self, Read}}; fn g() { let v = "
                "Vec::<u8>::new(); println!(\"{}\", v.len()); let d = <T as "
                "Default>::default(); vec![1, 2]; }",
       .expected = "use std::{fmt, io::{self, Read}};\n"
                   "fn g() {\n"
                   "    let v = Vec::<u8>::new();\n"
                   "    println!(\"{}\", v.len());\n"
                   "    let d = <T as Default>::default();\n"
                   "    vec![1, 2];\n"
                   "}\n"},
      {.name = "unary and binary operators, ranges, closures, match arms",
       .input =
           "fn h() { let a = -1 + *b - c * d; let r = &x[..n]; let s = 0..=9; "
           "let c = move || x; let t = |x: u8| -> u8 { x }; if !a && b != c "
           "{ } match x { Some(y) => y, None => 0, } }",
       .expected = "fn h() {\n"
                   "    let a = -1 + *b - c * d;\n"
                   "    let r = &x[..n];\n"
                   "    let s = 0..=9;\n"
                   "    let c = move || x;\n"
                   "    let t = |x: u8| -> u8 {\n"
                   "        x\n"
                   "    };\n"
                   "    if !a && b != c {}\n"
                   "    match x {\n"
                   "        Some(y) => y,\n"
                   "        None => 0,\n"
                   "    }\n"
                   "}\n"},
      {.name = "lifetimes, labels, raw identifiers, impl Trait",
       .input =
           "fn r#type<'a>(x: &'a mut r#dyn) -> impl Iterator<Item = &'a u8> + "
           "'a { 'outer: loop { break 'outer; } }",
       .expected =
           "fn r#type<'a>(x: &'a mut r#dyn) -> impl Iterator<Item = &'a u8> + "
           "'a {\n"
           "    'outer: loop {\n"
           "        break 'outer;\n"
           "    }\n"
           "}\n"},
      {.name = "inner attributes on a line, parameter attributes inline",
       .input = "#![allow(dead_code)] fn p(#[cfg(x)] a: u8, b: impl ?Sized + "
                "Send) {}",
       .expected = "#![allow(dead_code)]\n"
                   "fn p(#[cfg(x)] a: u8, b: impl ?Sized + Send) {}\n"},
      {.name = "a blank line between items at the top level",
       .input = "trait A {} impl A for () {} struct S;",
       .expected = "trait A {}\n\nimpl A for () {}\n\nstruct S;\n"},
  };
  for (const LayoutCase& c : cases) {
    Lexed lexed(c.input);
    std::string text = pretty(lexed.stream.entries());
    EXPECT_EQ(text, c.expected) << c.name;
    // Checked apart from the exact text: if a layout change is accepted by editing `expected`,
    // this still fails when the new spacing joins or splits tokens.
    EXPECT_EQ(relexed_notation(text), syntax::to_string(lexed.stream))
        << c.name;
  }
}

// The input is a single line, so the blank lines in the result come from the callback's answers
// and not from the source. For `fn` the callback returns false, and `fn f()` follows `struct B;`
// without a gap.
TEST(PrettyTest, KeepsBlankLinesTheCallbackReports) {
  Lexed lexed("struct A; struct B; fn f() { a(); b(); }");
  PrettyOptions options;
  // A blank line before `struct B` and before `b`.
  options.blank_line_between = [&](syntax::Span, syntax::Span after) {
    std::string_view text = lexed.sources.text(after);
    // Both items begin with the same text, so the column has to tell them apart: the first
    // `struct` is at column 1 and gets false, the second is at column 11 and gets true. Any other
    // token gets true only if it is `b`.
    return text == "struct" ? lexed.sources.start(after).column > 1
                            : text == "b";
  };
  EXPECT_EQ(pretty(lexed.stream.entries(), options),
            "struct A;\n\nstruct B;\nfn f() {\n    a();\n\n    b();\n}\n");
}

// Whatever the layout heuristics guess, the text must give back the same
// tokens: a file of every token shape the lexer knows, printed plainly and
// with a span comment after every token.
TEST(PrettyTest, LexesBackToTheSameTokens) {
  // Binary mode hands the lexer the file's bytes as they are, without newline translation on
  // platforms that do it.
  std::ifstream file(
      std::string(VELKAN_SOURCE_DIR) + "/tests/lexer/conformance.rs",
      std::ios::binary);
  ASSERT_TRUE(file);
  std::ostringstream buffer;
  buffer << file.rdbuf();
  std::string source = buffer.str();
  Lexed lexed(source);
  // An empty stream would print as nothing and match itself, so the comparisons below would pass
  // without testing a token. This also stops the test after a lexing error, which leaves the
  // stream empty.
  ASSERT_FALSE(lexed.stream.empty());
  std::string expected = syntax::to_string(lexed.stream);

  EXPECT_EQ(relexed_notation(pretty(lexed.stream.entries())), expected);

  auto label = [&](syntax::Span span) { return lexed.sources.describe(span); };
  // With a label set, each label is written as a block comment, which the lexer skips. The
  // expected notation is therefore the same one as for the plain output.
  PrettyOptions labelled;
  labelled.label = label;
  EXPECT_EQ(relexed_notation(pretty(lexed.stream.entries(), labelled)),
            expected);
  EXPECT_EQ(relexed_notation(token_notation(lexed.stream.entries(), label)),
            expected);
}

// Columns in `a::b(&'x y)` count from 1: `a` is 1, `::` covers 2 and 3, `b` is 4, `(` is 5, `&` is
// 6, `'x` starts at 7 and `y` is 10. A glued token is labelled with the column of its first
// character, so `::` gives 1:2. The closing parenthesis gets no label in either output.
TEST(PrettyTest, LabelsFollowGluedTokens) {
  Lexed lexed("a::b(&'x y)");
  auto label = [&](syntax::Span span) { return lexed.sources.describe(span); };
  // `::` and `'x` point into the source character by character: one label
  // each, after their last character, where it cannot split them.
  EXPECT_EQ(
      token_notation(lexed.stream.entries(), label),
      "a/*1:1*/ ::/*1:2*/ b/*1:4*/ (/*1:5*/&/*1:6*/ 'x/*1:7*/ y/*1:10*/)");
  PrettyOptions options;
  options.label = label;
  // The labels match those of token_notation; only the spacing differs. Here `a::b(&'x` stays
  // tight, the space before `y` remains, and the text ends with a newline.
  EXPECT_EQ(pretty(lexed.stream.entries(), options),
            "a/*1:1*/::/*1:2*/b/*1:4*/(/*1:5*/&/*1:6*/'x/*1:7*/ y/*1:10*/)\n");
}

}  // namespace
}  // namespace velkan::tools
