// Runs the macro on snippets, as the compiler would, and compares the output
// with expected source text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib.h"
#include "std_text.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"
#include "syntax/token_stream.h"

namespace velkan::testing {

// The tokens as text, one space between any two, so that comparisons do not
// depend on whether punctuation was written next to other punctuation.
inline auto spaced(syntax::TokenSlice tokens) -> std::string {
  std::string out;
  for (const syntax::Token& token : tokens) {
    syntax::Token alone = token;
    alone.set_spacing(syntax::Spacing::Alone);
    std::string piece = syntax::to_string(syntax::TokenSlice(&alone, 1));
    if (token.kind() == syntax::TokenKind::Open ||
        token.kind() == syntax::TokenKind::Close) {
      static constexpr const char* kOpen[] = {"(", "{", "[", ""};
      static constexpr const char* kClose[] = {")", "}", "]", ""};
      piece = (token.kind() == syntax::TokenKind::Open
                   ? kOpen
                   : kClose)[static_cast<int>(token.delimiter())];
      if (piece.empty()) continue;
    }
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

// The spaced text of `source`'s tokens.
inline auto tokens_text(std::string_view source) -> std::string {
  syntax::Arena arena;
  syntax::SourceMap sources;
  auto lexed = syntax::lex(source, sources, arena);
  EXPECT_TRUE(lexed.ok()) << source;
  return lexed.ok() ? spaced(lexed.stream().entries()) : std::string();
}

class Expansion {
 public:
  // Expands `item` under the attribute arguments `args`.
  Expansion(std::string_view args, std::string_view item)
      : args_text_(args),
        item_text_(item),
        args_(lex(args_text_)),
        item_(lex(item_text_)) {
    output_ = velkan::velkan(args_.entries(), item_.entries(), arena_);
  }

  [[nodiscard]] auto output() const -> const syntax::TokenStream& {
    return output_;
  }
  [[nodiscard]] auto text() const -> std::string {
    return spaced(output_.entries());
  }
  auto sources() -> syntax::SourceMap& { return sources_; }

  // Whether the output contains the tokens of `fragment`.
  [[nodiscard]] auto contains(std::string_view fragment) const -> bool {
    return text().find(tokens_text(fragment)) != std::string::npos;
  }

  // The output's text, compared with `expected` lexed the same way.
  [[nodiscard]] auto matches(std::string_view expected)
      -> ::testing::AssertionResult {
    std::string want = tokens_text(expected);
    if (text() == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n  expected: " << want << "\n  actual:   " << text();
  }

  // "line:col" of a span, or "call-site", "mixed@line:col".
  [[nodiscard]] auto where(syntax::Span span) const -> std::string {
    if (span == syntax::Span::call_site()) return "call-site";
    std::string prefix = span.has_mixed_site_hygiene() ? "mixed@" : "";
    auto at = sources_.start(span.location());
    return prefix + std::to_string(at.line) + ":" + std::to_string(at.column);
  }

  // The first output token whose text is `text`, starting the search after
  // `skip` earlier matches.
  [[nodiscard]] auto find(std::string_view text, int skip = 0) const
      -> const syntax::Token* {
    for (const syntax::Token& token : output_.entries()) {
      bool hit = (token.kind() == syntax::TokenKind::Ident ||
                  token.kind() == syntax::TokenKind::Literal)
                     ? token.text() == text
                     : (token.kind() == syntax::TokenKind::Punct &&
                        text.size() == 1 && token.ch() == text[0]);
      if (hit && skip-- == 0) return &token;
    }
    return nullptr;
  }

 private:
  auto lex(std::string_view source) -> syntax::TokenStream {
    auto lexed = syntax::lex(source, sources_, arena_);
    EXPECT_TRUE(lexed.ok()) << source;
    return lexed.ok() ? std::move(lexed.stream()) : syntax::TokenStream();
  }

  syntax::Arena arena_;
  syntax::SourceMap sources_;
  // Tokens point into these.
  std::string args_text_;
  std::string item_text_;
  syntax::TokenStream args_;
  syntax::TokenStream item_;
  syntax::TokenStream output_;
};

}  // namespace velkan::testing
