// The quasi-quoting builder: fixed tokens with their spans and spacing,
// interpolation of tokens, streams and callables, repetitions.
#include "syntax/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/source_map.h"
#include "token_shape.h"

namespace syntax {
namespace {

// Kind, text and spacing of every entry, with the span handle when it is not
// the call site: `' joint`, `a`, `( @5`.
auto shape(const TokenStream& stream) -> std::string {
  std::string out;
  for (const Token& token : stream.entries()) {
    if (!out.empty()) out += ' ';
    out += testing::token_shape(token);
    if (token.span() != Span::call_site()) {
      out += '@' + std::to_string(token.span().handle());
    }
  }
  return out;
}

TEST(TokenBuilder, PushesTokensWithSpacingAndSpans) {
  TokenStream out;
  TokenBuilder b(out);
  Span at(7);
  b.push_punct("::").push_ident("core").push_punct("::", at);
  b.push_lifetime("'a").push_lifetime("b", at).push_raw_ident("fn");
  b.group(Delimiter::Parenthesis, at,
          [](TokenBuilder& g) { g.push_literal("1u8").push_punct("->"); });
  b.group(Delimiter::Brace, [](TokenBuilder&) {});
  EXPECT_EQ(shape(out),
            ":~ : core :~@7 :@7 '~ a '~@7 b@7 r#fn (@7 1u8 -~ > )@7 { }");
  EXPECT_TRUE(out.balanced());
  EXPECT_EQ(out.entries()[10].inner_size(), 3u);  // the parenthesis group
  EXPECT_EQ(to_string(out), ":: core :: 'a 'b r#fn (1u8 ->) {}");
}

TEST(TokenBuilder, RepeatsWithSeparator) {
  TokenStream out;
  TokenBuilder b(out);
  std::vector<std::string_view> names = {"a", "b", "c"};
  b.repeat(names, "+",
           [](TokenBuilder& g, std::string_view n) { g.push_ident(n); });
  b.push_punct(";");
  b.repeat(std::vector<int>{}, ",", [](TokenBuilder&, int) {});
  EXPECT_EQ(shape(out), "a + b + c ;");
}

TEST(Quote, FixedTokensLexLikeSource) {
  TokenStream out;
  quote(out,
        "impl<'a, T> Foo for ::x::Y<T> where T: 'a { fn f(&self) -> "
        "Vec<Vec<u8>> {} }");
  EXPECT_EQ(to_string(out),
            "impl < 'a , T > Foo for :: x :: Y < T > where T : 'a { fn f (& "
            "self) -> Vec < Vec < u8 >> {} }");
  // Every token at the call site, spacing as the compiler would lex it.
  EXPECT_EQ(shape(out).find('@'), std::string::npos);
  EXPECT_NE(shape(out).find(">~ >"), std::string::npos);

  TokenStream spanned;
  quote(spanned, "a::b", {}, Span(9));
  EXPECT_EQ(shape(spanned), "a@9 :~@9 :@9 b@9");
}

// quote() tokenizes templates itself, without the lexer: on every construct
// a template may hold, its tokens are the lexer's, spacing, spans, group
// sizes and origins included.
TEST(Quote, FixedTokensAreTheLexersTokens) {
  const char* const templates[] = {
      // The engine's fixed fragments, interpolations written out.
      "::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> + "
      "::core::marker::Send + 'velkan>>",
      "if let ::core::option::Option::Some(__ret) = "
      "::core::option::Option::None::<T> { #[allow(unreachable_code)] "
      "return __ret; }",
      // Operators glued and spaced, lifetimes and labels after punctuation.
      "a => b.c..=d ... -> x &&y || !z?; $x @ ~ %= ^= <<= >>= &'a &&'b",
      "'outer: loop { break 'outer; } #![inner] #[outer] # [spaced] #!x",
      // Literals, groups nested and empty.
      "f(0, 1u8, 0x_ff, \"text\", \"a \\\" (b\") [[]] {()}",
      "\n\t x \r\n y",
  };
  for (const char* text : templates) {
    SCOPED_TRACE(text);
    Arena arena;
    LexResult lexed = lex_at(text, Span(9), arena);
    ASSERT_TRUE(lexed.ok());
    TokenStream quoted;
    quote(quoted, text, {}, Span(9));
    EXPECT_EQ(shape(quoted), shape(lexed.stream()));
    ASSERT_EQ(quoted.size(), lexed.stream().size());
    for (size_t i = 0; i < quoted.size(); ++i) {
      const Token& got = quoted.entries()[i];
      const Token& want = lexed.stream().entries()[i];
      EXPECT_TRUE(got.same_as(want)) << "entry " << i;
      EXPECT_EQ(got.inner_size(), want.inner_size()) << "entry " << i;
      EXPECT_EQ(got.origin(), want.origin()) << "entry " << i;
      EXPECT_EQ(got.is_reserved(Edition::E2021),
                want.is_reserved(Edition::E2021))
          << "entry " << i;
    }
    EXPECT_TRUE(quoted.balanced());
  }
}

TEST(Quote, InterpolatesTokensStreamsAndCallables) {
  Arena arena;
  SourceMap map;
  LexResult args = lex("x: u8, y: &'a str", map, arena);
  ASSERT_TRUE(args.ok());
  Token name = Token::ident("run", Span(5));
  auto body = [](TokenStream& out) {
    TokenBuilder(out).push_ident("todo").push_punct("!").group(
        Delimiter::Parenthesis, [](TokenBuilder&) {});
  };
  TokenStream out;
  quote(
      out, "fn #name(#args) -> #ret { #body }",
      {{"name", name}, {"args", args.stream()}, {"ret", name}, {"body", body}});
  EXPECT_EQ(to_string(out),
            "fn run (x : u8 , y : & 'a str) -> run { todo ! () }");
  // Interpolated tokens keep their spans (and origins); the group around
  // them is the template's.
  EXPECT_EQ(out.entries()[1].span(), Span(5));
  EXPECT_EQ(out.entries()[3].origin(), 0u);
  EXPECT_EQ(out.entries()[2].inner_size(), args.stream().size());
  EXPECT_TRUE(out.balanced());
}

TEST(Quote, PunctuationBeforeAnInterpolationIsAlone) {
  Token x = Token::ident("x", Span::call_site());
  TokenStream out;
  quote(out, "&#x !#x", {{"x", x}});
  EXPECT_EQ(shape(out), "& x ! x");
  EXPECT_EQ(to_string(out), "& x ! x");
}

TEST(Quote, RepetitionsWalkListsInStep) {
  Token a = Token::ident("a", Span::call_site());
  Token b = Token::ident("b", Span::call_site());
  Token t = Token::ident("T", Span::call_site());
  std::vector<ToTokens> names = {a, b};
  auto types = [](size_t i, TokenStream& out) {
    TokenBuilder(out).push_ident(i == 0 ? "u8" : "u16");
  };
  TokenStream out;
  quote(out, "f(#(#name: #ty<#t>),*); g(#(#name)=>*); h(#(#name;)*)",
        {{"name", QuoteValue::list(names)},
         {"ty", QuoteValue::list(2, types)},
         {"t", t}});
  EXPECT_EQ(to_string(out),
            "f (a : u8 < T > , b : u16 < T >) ; g (a => b) ; h (a ; b ;)");
  // The separator's last character is alone even though `*` followed it.
  EXPECT_NE(shape(out).find("u8 < T > , b"), std::string::npos);
  EXPECT_NE(shape(out).find("=~ > b"), std::string::npos);

  TokenStream empty;
  std::vector<ToTokens> none;
  quote(empty, "[#(#x),*]", {{"x", QuoteValue::list(none)}});
  EXPECT_EQ(to_string(empty), "[]");
}

TEST(Quote, HashWithoutNameStaysAToken) {
  TokenStream out;
  quote(out, "#[inline] #![allow(x)] #(a) b");
  EXPECT_EQ(to_string(out), "# [inline] #! [allow (x)] # (a) b");
}

TEST(Quote, NumberedNamesLiveInTheArena) {
  Arena arena;
  std::string_view name = numbered_name(arena, "__arg", 12);
  EXPECT_EQ(name, "__arg12");
  EXPECT_EQ(numbered_name(arena, "'life", 0), "'life0");
}

}  // namespace
}  // namespace syntax
