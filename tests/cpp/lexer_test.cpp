// The lexer against the compiler: token kinds, texts, spacing and spans.
//
// tests/lexer/conformance.tokens is what rustc 1.95 handed a proc macro that
// dumped its input for tests/lexer/conformance.rs (see tests/lexer/README.md);
// the table tests pin single behaviours and the errors.
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "syntax/source_map.h"
#include "syntax/token_stream.h"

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

auto read_file(const std::string& path) -> std::string {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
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

TEST(Lexer, MatchesTheCompilerOnTheConformanceFile) {
  std::string dir = std::string(VELKAN_SOURCE_DIR) + "/tests/lexer/";
  std::string source = read_file(dir + "conformance.rs");
  std::string expected = read_file(dir + "conformance.tokens");
  ASSERT_FALSE(source.empty());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(dump_source(source), expected);
}

}  // namespace
}  // namespace syntax
