// The lexer against the compiler: token kinds, texts, spacing and spans.
//
// tests/lexer/conformance.tokens is what rustc 1.95 handed a proc macro that
// dumped its input for tests/lexer/conformance.rs (tests/lexer/regenerate.sh);
// the table tests pin single behaviours and the errors.
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "read_file.h"
#include "syntax/source_map.h"
#include "syntax/token_stream.h"
#include "token_shape.h"

namespace syntax {
namespace {

// One line per token, groups indented, in the notation of the oracle macro:
// `ident r#fn 4:4`, `punct - joint 4:30`, `open ( 4:18 4:28` ... `close`.
auto dump(const TokenStream& stream, const SourceMap& map) -> std::string {
  std::string out;
  int depth = 0;
  for (const Token& token : stream.entries()) {
    if (token.kind() == TokenKind::Close) --depth;
    out.append(2 * static_cast<size_t>(depth), ' ');
    switch (token.kind()) {
      case TokenKind::Ident:
        out += "ident ";
        if (token.is_raw()) out += "r#";
        out += token.text();
        break;
      case TokenKind::Punct:
        out += "punct ";
        out += token.ch();
        out += token.spacing() == Spacing::Joint ? " joint" : " alone";
        break;
      case TokenKind::Literal:
        out += "literal ";
        out += token.text();
        break;
      case TokenKind::Open: {
        const char* opens[] = {"(", "{", "[", "NONE"};
        out += "open ";
        out += opens[static_cast<int>(token.delimiter())];
        out += ' ' + map.describe(token.open_span());
        // The close delimiter's span is on the matching Close entry.
        const Token& close = (&token)[token.inner_size() + 1];
        out += ' ' + map.describe(close.span());
        ++depth;
        out += '\n';
        continue;
      }
      case TokenKind::Close:
        out += "close\n";
        continue;
      case TokenKind::Absent:
        out += "absent";
        break;
    }
    out += ' ' + map.describe(token.span()) + '\n';
  }
  return out;
}

auto dump_source(std::string_view source) -> std::string {
  static SourceMap map;  // keeps the spans of every case alive
  static Arena arena;
  LexResult result = lex(source, map, arena);
  if (!result) {
    return "error " + map.describe(result.error().span()) + " " +
           result.error().message();
  }
  return dump(result.stream(), map);
}

// One line: `fn@1:1 r#fn@1:4 <@1:8 '~@1:9 a@1:9 (@1:1 ... )@1:9 "s"@1:3`.
// Joint punctuation carries `~`; literals and identifiers are their text.
auto compact(std::string_view source, Edition edition = Edition::E2021)
    -> std::string {
  static SourceMap map;
  static Arena arena;
  LexResult result = lex(source, map, arena, "<source>", edition);
  if (!result) {
    return "error " + map.describe(result.error().span()) + " " +
           result.error().message();
  }
  std::string out;
  for (const Token& token : result.stream().entries()) {
    if (!out.empty()) out += ' ';
    out += testing::token_shape(token);
    if (token.kind() == TokenKind::Open) {
      out += '@' + map.describe(token.open_span());
      continue;
    }
    out += '@' + map.describe(token.span());
  }
  return out;
}

struct LexCase {
  const char* source;
  const char* expected;
  Edition edition = Edition::E2021;
};

TEST(Lexer, TokensSpacingAndSpans) {
  const LexCase cases[] = {
      // Lifetimes, labels and characters.
      {"'a' 'a 'r#a '\\'' '\\n' 'ab: b'x'",
       "'a'@1:1 '~@1:5 a@1:5 '~@1:8 r#a@1:8 '\\''@1:13 '\\n'@1:18 '~@1:23 "
       "ab@1:23 :@1:26 b'x'@1:28"},
      // Joint only before adjacent punctuation; comments separate.
      {" a+/*c*/+b a+ +b &&x &'a x -1 ->() #!x .. ..= ...",
       "a@1:2 +@1:3 +@1:9 b@1:10 a@1:12 +@1:13 +@1:15 b@1:16 &~@1:18 &@1:19 "
       "x@1:20 &@1:22 '~@1:23 a@1:23 x@1:26 -@1:28 1@1:29 -~@1:31 >@1:32 "
       "(@1:33 )@1:34 #~@1:36 !@1:37 x@1:38 .~@1:40 .@1:41 .~@1:43 .~@1:44 "
       "=@1:45 .~@1:47 .~@1:48 .@1:49"},
      // Numbers: floats, ranges, method calls, tuple fields, suffixes.
      {"1. 1..2 1.foo() x.0.1 1e5 1.5e-3f32 0x1Fu8 0b1_0 7.e3 1_f32 2.0_f64",
       "1.@1:1 1@1:4 .~@1:5 .@1:6 2@1:7 1@1:9 .@1:10 foo@1:11 (@1:14 )@1:15 "
       "x@1:17 .@1:18 0.1@1:19 1e5@1:23 1.5e-3f32@1:27 0x1Fu8@1:37 0b1_0@1:44 "
       "7@1:50 .@1:51 e3@1:52 1_f32@1:55 2.0_f64@1:61"},
      // Raw identifiers and every string form.
      // Escapes that are valid (a line continuation, `\x` above 0x7F in
      // byte and C strings).
      {"\"a\\\n b\" c\"\\xFF\\u{1F600}\" b'\\xFF'",
       "\"a\\\n b\"@1:1 c\"\\xFF\\u{1F600}\"@2:5 b'\\xFF'@2:22"},
      {"r#fn r#match \"a\\\"b\" r\"c\" r##\"d\"#\"## b\"e\" br#\"f\"# c\"g\" "
       "cr\"h\" \"s\"suffix",
       "r#fn@1:1 r#match@1:6 \"a\\\"b\"@1:14 r\"c\"@1:21 r##\"d\"#\"##@1:26 "
       "b\"e\"@1:37 br#\"f\"#@1:42 c\"g\"@1:50 cr\"h\"@1:55 \"s\"suffix@1:61"},
      // Doc comments become attributes at the comment's span.
      {"/// a \"b\"\n//! c\n  /** d */ x /*! e */",
       "#@1:1 [@1:1 doc@1:1 =@1:1 \" a \\\"b\\\"\"@1:1 ]@1:1 #@2:1 !@2:1 [@2:1 "
       "doc@2:1 =@2:1 \" c\"@2:1 ]@2:1 #@3:3 [@3:3 doc@3:3 =@3:3 \" d \"@3:3 "
       "]@3:3 x@3:12 #@3:14 !@3:14 [@3:14 doc@3:14 =@3:14 \" e \"@3:14 ]@3:14"},
      {"//// plain\n/*** plain */ /**/ /* a /* nested */ b */ x", "x@2:43"},
      // CRLF line ends: the doc text and the literal read LF.
      {"/// a\r\n\"b\r\nc\" d\r\n",
       "#@1:1 [@1:1 doc@1:1 =@1:1 \" a\"@1:1 ]@1:1 \"b\nc\"@2:1 d@3:4"},
      // File start: byte order mark, shebang, frontmatter.
      {"\xEF\xBB\xBF#!/usr/bin/env run\nfn", "fn@2:1"},
      {"#![allow(x)]",
       "#~@1:1 !@1:2 [@1:3 allow@1:4 (@1:9 x@1:10 )@1:11 ]@1:12"},
      {"#!\n[x]", "#~@1:1 !@1:2 [@2:1 x@2:2 ]@2:3"},
      {"---cargo\n[dependencies]\n---\nfn", "fn@4:1"},
      // An indented fence is frontmatter content, not its end.
      {"---\nx = \"\"\"\n ---\n\"\"\"\n---\nfn", "fn@6:1"},
      // Before 2021 a word glued to a quote or `#` is an identifier of its
      // own, and there are no C strings or raw lifetimes.
      {"impl\"x\" k#x k'a' k'b c\"s\" cr\"t\" cr#\"u\"# 'k#x 'r#a",
       "impl@1:1 \"x\"@1:5 k@1:9 #@1:10 x@1:11 k@1:13 'a'@1:14 k@1:18 '~@1:19 "
       "b@1:19 c@1:22 \"s\"@1:23 cr@1:27 \"t\"@1:29 cr@1:33 #@1:35 \"u\"@1:36 "
       "#@1:39 '~@1:41 k@1:41 #@1:43 x@1:44 '~@1:46 r@1:46 #@1:48 a@1:49",
       Edition::E2015},
      // Prefixes every edition knows.
      {"r#fn r\"a\" br#\"b\"# b'c' b\"d\"sfx",
       "r#fn@1:1 r\"a\"@1:6 br#\"b\"#@1:11 b'c'@1:19 b\"d\"sfx@1:24",
       Edition::E2018},
      // Guarded strings are reserved from 2024 only.
      {"#\"x\"# a ## b", "#@1:1 \"x\"@1:2 #@1:5 a@1:7 #~@1:9 #@1:10 b@1:12"},
      // Non-ASCII identifiers, columns count characters.
      {"ñandú + 変数 - é", "ñandú@1:1 +@1:7 変数@1:9 -@1:12 é@1:14"},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(compact(c.source, c.edition), c.expected)
        << "source: " << c.source;
  }
}

// Messages and positions as rustc reports them for the same file.
TEST(Lexer, ErrorsAtTheirPosition) {
  const LexCase cases[] = {
      {"x = \"abc", "error 1:5 unterminated double quote string"},
      {"x = b\"abc", "error 1:6 unterminated double quote byte string"},
      {"x = c\"abc", "error 1:6 unterminated C string"},
      {"x = br##\"a\"#", "error 1:5 unterminated raw string"},
      {"x = r##x",
       "error 1:5 found invalid character; only `#` is allowed "
       "in raw string delimitation: x"},
      {"x = b'a", "error 1:6 unterminated byte constant"},
      {"x = 'ab'",
       "error 1:5 character literal may only contain one codepoint"},
      {"x = '\\nx'",
       "error 1:5 character literal may only contain one codepoint"},
      {"x = '\\r\r\r\n'",
       "error 1:5 character literal may only contain one codepoint"},
      {"x = ''", "error 1:6 empty character literal"},
      {"x = '\n'", "error 1:6 character constant must be escaped: `\\n`"},
      {"x = b'é'", "error 1:7 non-ASCII character in byte literal"},
      {"x = \"a\rb\"",
       "error 1:7 bare CR not allowed in string, use `\\r` instead"},
      {"/// a\rb", "error 1:6 bare CR not allowed in doc-comment"},
      {"x = \"\\q\"", "error 1:7 unknown character escape: `q`"},
      {"x = '\\q'", "error 1:7 unknown character escape: `q`"},
      {"x = \"\\x4\"", "error 1:6 numeric character escape is too short"},
      {"x = \"\\xFF\"", "error 1:6 out of range hex escape"},
      {"x = b\"\\xFF\\u{41}\"", "error 1:11 unicode escape in byte string"},
      {"x = \"\\u1234\"", "error 1:6 incorrect unicode escape sequence"},
      {"x = r\"a\r\nb\rc\"", "error 2:2 bare CR not allowed in raw string"},
      {"a /* b /* c */", "error 1:3 unterminated block comment"},
      {"a /** b", "error 1:3 unterminated block doc-comment"},
      {"x \\ y", "error 1:3 unknown start of token: \\"},
      {"x € y", "error 1:3 unknown start of token: \\u{20ac}"},
      {"x foo#bar", "error 1:3 prefix `foo` is unknown"},
      {"x impl\"s\"", "error 1:3 prefix `impl` is unknown"},
      {"x #\"s\"#", "error 1:3 invalid string literal", Edition::E2024},
      {"x ##\"s\"#sfx", "error 1:3 invalid string literal", Edition::E2024},
      {"x a ## b", "error 1:5 reserved multi-hash token is forbidden",
       Edition::E2024},
      {"x #\"s", "error 1:4 unterminated double quote string", Edition::E2024},
      {"x 'a#b", "error 1:3 prefix `'a` is unknown"},
      {"x '1a", "error 1:3 lifetimes cannot start with a number"},
      {"x r#self", "error 1:3 `self` cannot be a raw identifier"},
      {"x 'r#_", "error 1:3 `_` cannot be a raw lifetime"},
      {"x 0x", "error 1:3 no valid digits found for number"},
      {"x 1e+", "error 1:3 expected at least one digit in exponent"},
      {"x 0b102", "error 1:7 invalid digit for a base 2 literal"},
      {"x 0x1.5", "error 1:3 hexadecimal float literal is not supported"},
      {"f(a]", "error 1:2 mismatched closing delimiter: `]`"},
      {"f(a))", "error 1:5 unexpected closing delimiter: `)`"},
      {"f {\n (a\n", "error 3:1 this file contains an unclosed delimiter"},
      {"---\nfn", "error 1:1 unclosed frontmatter"},
      {"a \xFF b", "error 1:3 stream did not contain valid UTF-8"},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(compact(c.source, c.edition), c.expected)
        << "source: " << c.source;
  }
}

TEST(Lexer, UnclosedDelimiterAlsoPointsAtTheOpening) {
  SourceMap map;
  Arena arena;
  LexResult result = lex("f {\n  (a\n", map, arena);
  ASSERT_FALSE(result.ok());
  ASSERT_EQ(result.error().messages().size(), 2u);
  EXPECT_EQ(result.error().messages()[1].text, "unclosed delimiter");
  EXPECT_EQ(map.describe(result.error().messages()[1].start), "2:3");
}

TEST(Lexer, DeepNestingNeedsNoRecursion) {
  constexpr size_t kDepth = 100'000;
  std::string source(kDepth, '(');
  source += 'x';
  source.append(kDepth, ')');
  SourceMap map;
  Arena arena;
  LexResult result = lex(source, map, arena);
  ASSERT_TRUE(result.ok());
  const TokenStream& stream = result.stream();
  ASSERT_EQ(stream.size(), 2 * kDepth + 1);
  EXPECT_EQ(stream.entries()[0].inner_size(), 2 * kDepth - 1);
  EXPECT_EQ(map.range(stream.entries()[0].span()).end, source.size());
  EXPECT_EQ(map.describe(stream.entries().back().span()), "1:200001");
}

TEST(Lexer, FragmentsLexAtOneSpanWithoutOrigins) {
  Arena arena;
  LexResult result = lex_at("/// d\nfn f<'a>() {}", Span(42), arena);
  ASSERT_TRUE(result.ok());
  for (const Token& token : result.stream().entries()) {
    EXPECT_EQ(token.span(), Span(42));
    EXPECT_EQ(token.origin(), kNoOrigin);
    if (token.kind() == TokenKind::Open) {
      EXPECT_EQ(token.open_span(), Span(42));
    }
  }
  // lex() records each entry's position as its origin, as the host does.
  SourceMap map;
  LexResult file = lex("a (b)", map, arena);
  ASSERT_TRUE(file.ok());
  for (size_t i = 0; i < file.stream().size(); ++i) {
    EXPECT_EQ(file.stream().entries()[i].origin(), i);
  }
}

// The notation of to_string reads back as the same tokens: kinds, texts,
// spacing, delimiters.
TEST(Lexer, ToStringLexesBackToTheSameTokens) {
  const char* sources[] = {
      "impl<'a, T: ?Sized + 'a> X for &'a mut T where T: Fn(u8)->u8 {}",
      "/// doc \"q\"\n#![inner] a::b::<c>() >>= 1..=2 x.0.1 'l: loop {} r#fn",
      "m!{ ( [ ] ) } #(#x),* $a:ident => { $($b)+ } 1.e3 1. 2..",
  };
  for (const char* source : sources) {
    SourceMap map;
    Arena arena;
    LexResult first = lex(source, map, arena);
    ASSERT_TRUE(first.ok()) << source;
    std::string printed = to_string(first.stream());
    LexResult second = lex(printed, map, arena);
    ASSERT_TRUE(second.ok()) << printed;
    auto a = first.stream().entries();
    auto b = second.stream().entries();
    ASSERT_EQ(a.size(), b.size()) << printed;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_TRUE(a[i].kind() == b[i].kind() && a[i].text() == b[i].text() &&
                  a[i].ch() == b[i].ch() && a[i].spacing() == b[i].spacing() &&
                  a[i].is_raw() == b[i].is_raw() &&
                  a[i].delimiter() == b[i].delimiter())
          << "entry " << i << " of " << printed;
    }
  }
  SourceMap map;
  Arena arena;
  LexResult lexed =
      lex("impl<'a, T> Foo<'a> for Bar { fn f(&self) {} }", map, arena);
  ASSERT_TRUE(lexed.ok());
  EXPECT_EQ(to_string(lexed.stream()),
            "impl < 'a , T > Foo < 'a > for Bar { fn f (& self) {} }");
}

// Identifiers know from which edition they are keywords; raw ones never
// are, and contextual keywords are not reserved at all.
TEST(Token, KnowsFromWhichEditionAnIdentifierIsReserved) {
  struct Case {
    const char* word;
    bool raw;
    bool e2015, e2018, e2024;
  } cases[] = {
      {"fn", false, true, true, true},
      {"Self", false, true, true, true},
      {"_", false, true, true, true},
      {"abstract", false, true, true, true},
      {"async", false, false, true, true},
      {"dyn", false, false, true, true},
      {"try", false, false, true, true},
      {"gen", false, false, false, true},
      {"fn", true, false, false, false},
      {"async", true, false, false, false},
      {"union", false, false, false, false},
      {"auto", false, false, false, false},
      {"fnx", false, false, false, false},
      {"Fn", false, false, false, false},
  };
  for (const Case& c : cases) {
    Token t = Token::ident(c.word, Span::call_site(), c.raw);
    EXPECT_EQ(t.is_reserved(Edition::E2015), c.e2015)
        << c.word << " raw " << c.raw;
    EXPECT_EQ(t.is_reserved(Edition::E2018), c.e2018)
        << c.word << " raw " << c.raw;
    EXPECT_EQ(t.is_reserved(Edition::E2021), c.e2018)
        << c.word << " raw " << c.raw;
    EXPECT_EQ(t.is_reserved(Edition::E2024), c.e2024)
        << c.word << " raw " << c.raw;
    EXPECT_EQ(t.ch(), '\0') << "an identifier is no punctuation";
  }
}

// An identifier token carries its word's number in the keyword table, found
// by a lookup by first character: every word of the table finds its own
// entry, and words that only share a prefix, a first character or a length
// with one find none.
TEST(Token, CarriesTheNumberOfItsKeyword) {
  for (size_t i = 1; i < kKeywordCount; ++i) {
    std::string_view word = kKeywords[i].word;
    EXPECT_EQ(Token::ident(word, Span::call_site()).keyword(), i) << word;
    EXPECT_EQ(Token::ident(word, Span::call_site(), /*raw=*/true).keyword(), 0)
        << word;
  }
  for (const char* other : {"", "f", "fnx", "Fn", "selfs", "sel", "__",
                            "abstracts", "ye", "\xc3\xa9t\xc3\xa9"}) {
    EXPECT_EQ(Token::ident(other, Span::call_site()).keyword(), 0) << other;
  }
  static_assert(Token::ident("where", Span()).keyword() ==
                KeywordName("where").number());
}

TEST(SourceMap, LinesColumnsAndReservedHandles) {
  SourceMap map;
  std::string_view text =
      "\xEF\xBB\xBF"
      "ab\nçé x\n";
  SourceMap::FileId file = map.add_file("f.rs", text);
  Span a = map.make_span(file, 3, 5);    // "ab"
  Span x = map.make_span(file, 11, 12);  // "x", after two 2-byte characters
  EXPECT_EQ(a.handle(), Span::kFirstHostHandle);
  EXPECT_EQ(map.text(a), "ab");
  EXPECT_EQ(map.describe(a), "1:1");  // the byte order mark is not a column
  EXPECT_EQ(map.describe(x), "2:4");
  EXPECT_EQ(map.end(x).column, 5u);
  EXPECT_EQ(map.describe(x.with_mixed_site_hygiene()), "2:4");
  EXPECT_EQ(map.range(x.with_mixed_site_hygiene()).start, 11u);
  EXPECT_EQ(map.describe(Span::call_site()), "call_site");
  EXPECT_EQ(map.describe(Span::mixed_site()), "mixed_site");
  EXPECT_EQ(map.describe(Span(1000)), "?");
  EXPECT_FALSE(map.has_location(Span::call_site()));
  EXPECT_EQ(map.start(Span::call_site()).line, 0u);
}

TEST(Lexer, MatchesTheCompilerOnTheConformanceFile) {
  std::string dir = std::string(VELKAN_SOURCE_DIR) + "/tests/lexer/";
  std::string source;
  std::string expected;
  ASSERT_TRUE(velkan::tools::read_file(dir + "conformance.rs", source));
  ASSERT_TRUE(velkan::tools::read_file(dir + "conformance.tokens", expected));
  ASSERT_FALSE(source.empty());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(dump_source(source), expected);
}

}  // namespace
}  // namespace syntax
