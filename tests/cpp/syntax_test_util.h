// Helpers for parser tests: lex a snippet, parse it with a step parser,
// compare the printed tokens with the lexed ones, dump the tree.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "std_text.h"
#include "syntax/arena.h"
#include "syntax/compare.h"
#include "syntax/dump.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/source_map.h"

namespace syntax::testing {

class SyntaxFixture {
 public:
  explicit SyntaxFixture(ParseOptions options = {}) : state_(arena_, options) {}

  // Lexes `source`; a lexing failure fails the test.
  auto lex(std::string_view source) -> TokenSlice {
    source_ = std::string(source);
    auto result = syntax::lex(source_, sources_, arena_);
    if (!result) {
      ADD_FAILURE() << "lex error: " << sources_.describe(result.error().span())
                    << ": " << result.error().message() << "\n  in: " << source;
      return {};
    }
    tokens_ = std::move(result.stream());
    return tokens_.entries();
  }

  // Parses all of `source` with `step`; null on error (see error()).
  template <class Step>
  auto parse(std::string_view source, Step step) {
    TokenSlice tokens = lex(source);
    return parse_whole(tokens, state_, step);
  }

  // "line:col: message" of the parse error, or "" if there is none.
  [[nodiscard]] auto error() const -> std::string {
    if (!state_.failed()) return "";
    const Error& error = state_.error();
    return sources_.describe(error.span()) + ": " + error.message();
  }

  [[nodiscard]] auto tokens() const -> TokenSlice { return tokens_.entries(); }
  auto arena() -> Arena& { return arena_; }
  auto sources() -> SourceMap& { return sources_; }
  auto state() -> ParseState& { return state_; }

 private:
  Arena arena_;
  SourceMap sources_;
  ParseState state_;
  std::string source_;
  TokenStream tokens_;
};

// The first token tree of `trees`, cut short if the stream is.
inline auto first_tree(TokenSlice trees) -> TokenSlice {
  return trees.first(std::min(tree_size(trees), trees.size()));
}

// Whether `printed` is `lexed` token for token: kinds, texts, spacing,
// delimiters, spans and group structure.
inline auto same_tokens(TokenSlice lexed, TokenSlice printed)
    -> ::testing::AssertionResult {
  auto diff = first_difference(lexed, printed);
  if (!diff) return ::testing::AssertionSuccess();
  size_t i = *diff;
  if (i < lexed.size() && i < printed.size()) {
    const Token& a = lexed[i];
    const Token& b = printed[i];
    return ::testing::AssertionFailure()
           << "token " << i << " differs: expected `"
           << to_string(first_tree(lexed.subspan(i))) << "`, printed `"
           << to_string(first_tree(printed.subspan(i))) << "`"
           << (a.kind() == b.kind() && a.text() == b.text() && a.ch() == b.ch()
                   ? " (same text: spacing or span differs)"
                   : "")
           << "\n  expected: " << to_string(lexed)
           << "\n  printed:  " << to_string(printed);
  }
  return ::testing::AssertionFailure()
         << "printed " << printed.size() << " tokens, expected " << lexed.size()
         << "\n  expected: " << to_string(lexed)
         << "\n  printed:  " << to_string(printed);
}

// Parses `source` with `step` and checks that printing the tree gives back
// exactly the lexed tokens.
template <class Step>
auto round_trips(std::string_view source, Step step, ParseOptions options = {})
    -> ::testing::AssertionResult {
  SyntaxFixture fixture(options);
  auto node = fixture.parse(source, step);
  if (!node) {
    return ::testing::AssertionFailure()
           << "parse error: " << fixture.error() << "\n  in: " << source;
  }
  TokenStream printed;
  print(*node, printed);
  return same_tokens(fixture.tokens(), printed.entries());
}

// The dump of the tree `step` makes of `source`, or "error: line:col: msg".
template <class Step>
auto parse_dump(std::string_view source, Step step, ParseOptions options = {})
    -> std::string {
  SyntaxFixture fixture(options);
  auto node = fixture.parse(source, step);
  if (!node) return "error: " + fixture.error();
  return dump(*node);
}

// Lexes `source` with `__open` and `__close` turned into the boundaries of
// an invisible group, as `macro_rules!` substitution makes them, and
// `__dollar_crate` into the identifier `$crate`.
inline auto with_groups(SyntaxFixture& fixture, std::string_view source)
    -> TokenStream {
  TokenStream out;
  for (const Token& token : fixture.lex(source)) {
    if (token.is_keyword("__open")) {
      out.open_group(Delimiter::None, token.span(), token.span());
    } else if (token.is_keyword("__close")) {
      out.close_group(token.span());
    } else if (token.is_keyword("__dollar_crate")) {
      out.push(Token::ident("$crate", token.span()));
    } else if (token.kind() == TokenKind::Open) {
      out.open_group(token);
    } else if (token.kind() == TokenKind::Close) {
      out.close_group(token);
    } else {
      out.push(token);
    }
  }
  return out;
}

}  // namespace syntax::testing
