/*
 * Lexes attribute argument text and checks how it parses, in three layers: `parse_args` on a table
 * of inputs, the grammar's own `try_parse` on a lone `?`, and the whole `velkan` call on bad
 * arguments. The table and the grammar test both use `?`, which shows that `parse_args` puts one
 * fixed message in place of the grammar's more specific one.
 */
#include "args.h"

#include <gtest/gtest.h>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"

namespace velkan {
namespace {

struct ArgsCase {
  const char* args;
  bool ok;
  // Read only for rows with `ok` set; a rejected row goes on to the error checks instead.
  bool not_send;
};

class ArgsTest : public ::testing::Test {
 protected:
  auto lex(std::string_view text) -> syntax::TokenStream {
    auto lexed = syntax::lex(text, sources_, arena_);
    EXPECT_TRUE(lexed.ok()) << text;
    return std::move(lexed.stream());
  }

  syntax::Arena arena_;
  syntax::SourceMap sources_;
};

TEST_F(ArgsTest, AcceptsNothingAndQuestionSendOnly) {
  const ArgsCase cases[] = {
      {.args = "", .ok = true, .not_send = false},
      {.args = "?Send", .ok = true, .not_send = true},
      {.args = "? Send", .ok = true, .not_send = true},
      {.args = "Send", .ok = false, .not_send = false},
      {.args = "?Sync", .ok = false, .not_send = false},
      {.args = "?send", .ok = false, .not_send = false},
      {.args = "?r#Send", .ok = false, .not_send = false},
      {.args = "?", .ok = false, .not_send = false},
      {.args = "?Send,", .ok = false, .not_send = false},
      {.args = "?Send ?Send", .ok = false, .not_send = false},
      {.args = "(?Send)", .ok = false, .not_send = false},
      {.args = "?\"Send\"", .ok = false, .not_send = false},
  };
  for (const ArgsCase& c : cases) {
    syntax::TokenStream tokens = lex(c.args);
    // A new state for each row, so the count of one message below cannot include errors from
    // earlier rows.
    syntax::ParseState state(arena_);
    auto args = parse_args(tokens.entries(), state);
    // Fatal on a mismatch, since the `args->` below needs a value whenever `ok` is set.
    ASSERT_EQ(args.has_value(), c.ok) << c.args;
    if (c.ok) {
      EXPECT_EQ(args->not_send, c.not_send) << c.args;
      continue;
    }
    // One message, at the call site, never the grammar's "expected `Send`".
    ASSERT_EQ(state.error().messages().size(), 1u) << c.args;
    EXPECT_EQ(state.error().message(), "expected #[velkan] or #[velkan(?Send)]")
        << c.args;
    EXPECT_EQ(state.error().span(), syntax::Span::call_site()) << c.args;
    EXPECT_EQ(state.error().messages()[0].end, syntax::Span::call_site());
  }
}

TEST_F(ArgsTest, SendKeywordReportsItsOwnErrorInsideTheGrammar) {
  syntax::TokenStream tokens = lex("?");
  syntax::ParseState state(arena_);
  syntax::ParseStream in(tokens.entries(), state, syntax::Span::call_site());
  EXPECT_FALSE(try_parse(in).has_value());
  EXPECT_EQ(state.error().message(),
            "unexpected end of input, expected `Send`");
}

TEST_F(ArgsTest, BadArgumentsReplaceTheItemWithCompileErrorAlone) {
  syntax::TokenStream args = lex("Sync");
  syntax::TokenStream item = lex("trait T { fn f(&self); }");
  syntax::TokenStream out = velkan(args.entries(), item.entries(), arena_);
  // Comparing the whole text also proves that nothing of the trait is left in the output.
  EXPECT_EQ(syntax::to_string(out),
            ":: core :: compile_error ! { \"expected #[velkan] or "
            "#[velkan(?Send)]\" }");
  // The path `::core::compile_error` resolves at the mixed site, located at
  // the error's span; `!` and the braced message stand at the span itself.
  const syntax::Span located = syntax::Span::call_site();
  for (size_t i = 0; i < out.entries().size(); ++i) {
    // Each `::` is two punct entries, so the path takes entries 0 to 5: `:` `:` `core` `:` `:`
    // `compile_error`. Entry 6 is the `!`, followed by the brace group.
    const bool path = i < 6;
    EXPECT_EQ(out.entries()[i].span(),
              path ? located.with_mixed_site_hygiene() : located)
        << i;
  }
}

}  // namespace
}  // namespace velkan
