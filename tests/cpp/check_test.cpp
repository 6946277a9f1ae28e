// Checked invariants and the parser's error channel: a slip of the engine
// unwinds as an InternalError in every build configuration (never an abort,
// never undefined behaviour), and speculative parses end in a commit or a
// roll-back that takes their error with them.
#include "syntax/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "syntax/internal_error.h"
#include "syntax/parse.h"
#include "syntax/quote.h"
#include "syntax_test_util.h"

namespace syntax {
namespace {

// The message of the InternalError that `fault` throws; "" when it throws
// none.
auto internal_error_of(const std::function<void()>& fault) -> std::string {
  try {
    fault();
  } catch (const InternalError& error) {
    return error.message();
  }
  return "";
}

TEST(Check, NamesTheInvariantAndWhereItWasChecked) {
  EXPECT_EQ(internal_error_of([] { check(true, "holds"); }), "");
  const int line = __LINE__ + 1;
  std::string message = internal_error_of([] { check(false, "broken"); });
  EXPECT_EQ(message, "broken (check_test.cpp:" + std::to_string(line) + ")");
}

// Misuses of the lowest layers that used to be asserts (gone under NDEBUG,
// an abort of the compiler otherwise) or unchecked reads.
TEST(Check, MisusesOfTheLowerLayersUnwind) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* message;
  };
  Arena arena;
  const Case cases[] = {
      {"close without open", [] { TokenStream().close_group(Span()); },
       "close_group without an open group"},
      {"push of a delimiter",
       [] {
         TokenStream().push(
             Token::open(Delimiter::Parenthesis, Span(), Span()));
       },
       "a token stream's push takes an identifier, punctuation or literal"},
      {"error() with none recorded", [&] { (void)ParseState(arena).error(); },
       "a parse step failed without recording an error"},
      {"take() at the end",
       [&] {
         ParseState state(arena);
         ParseStream in({}, state, Span());
         in.take();
       },
       "a token taken past the end of its scope"},
      {"unbound #name",
       [] {
         TokenStream out;
         quote(out, "a #missing b", {});
       },
       "unbound #name in a quote template"},
      {"template with an unterminated string",
       [] {
         TokenStream out;
         quote(out, "f(\"text)", {});
       },
       "unterminated string in a template"},
      {"step that fails without an error",
       [&] {
         ParseState state(arena);
         (void)parse_whole({}, state,
                           [](ParseStream&) -> Type* { return nullptr; });
       },
       "a parse step returned nothing and no error"},
  };
  for (const Case& c : cases) {
    std::string message = internal_error_of(c.fault);
    EXPECT_EQ(message.substr(0, message.find(" (")), c.message) << c.name;
  }
}

class SpeculationTest : public ::testing::Test {
 protected:
  // A stream over `source`, on the fixture's state.
  auto stream(std::string_view source) -> ParseStream {
    return ParseStream(fixture_.lex(source), fixture_.state(),
                       Span::call_site());
  }
  testing::SyntaxFixture fixture_;
};

TEST_F(SpeculationTest, RollBackKeepsThePositionAndForgetsTheError) {
  ParseStream in = stream("x + ;");
  {
    Speculation attempt(in);
    EXPECT_EQ(parse_expr(attempt.stream()), nullptr);
    EXPECT_TRUE(in.failed());
  }
  EXPECT_FALSE(in.failed());
  EXPECT_TRUE(in.peek().is_ident());
  Speculation attempt(in);
  EXPECT_EQ(parse_expr(attempt.stream()), nullptr);
  attempt.roll_back();
  // Parsing on after the roll-back records its own error.
  EXPECT_FALSE(in.expect_end());
  EXPECT_EQ(in.state().error().message(), "unexpected token");
}

TEST_F(SpeculationTest, CommitTakesTheForksProgress) {
  ParseStream in = stream("Vec<u8> rest");
  Speculation attempt(in);
  EXPECT_NE(parse_type(attempt.stream()), nullptr);
  attempt.commit(in);
  EXPECT_TRUE(in.peek().is_keyword("rest"));
  EXPECT_FALSE(in.failed());
}

TEST_F(SpeculationTest, AnErrorRecordedBeforeSurvivesTheRollBack) {
  ParseStream in = stream("x");
  in.fail_here("earlier");
  {
    Speculation attempt(in);
    (void)parse_type(attempt.stream());
  }
  ASSERT_TRUE(in.failed());
  EXPECT_EQ(in.state().error().message(), "earlier");
}

TEST_F(SpeculationTest, SlipsAreInternalErrors) {
  ParseStream in = stream("+ x");
  EXPECT_EQ(internal_error_of([&] {
              Speculation attempt(in);
              (void)parse_type(attempt.stream());
              attempt.commit(in);
            }).rfind("a speculative parse that failed was committed", 0),
            0u);
  EXPECT_EQ(internal_error_of([&] {
              Speculation attempt(in);
              attempt.roll_back();
              attempt.roll_back();
            }).rfind("a speculative parse ended twice", 0),
            0u);
  testing::SyntaxFixture elsewhere;
  ParseStream other(elsewhere.lex("y"), elsewhere.state(), Span::call_site());
  EXPECT_EQ(internal_error_of([&] {
              Speculation attempt(in);
              attempt.commit(other);
            }).rfind("a speculative parse committed elsewhere", 0),
            0u);
}

}  // namespace
}  // namespace syntax
