/*
 * Checks the searches for `self`, `Self`, `mut` and `fn` over parsed signatures, blocks and
 * patterns and over plain token slices. The first three tests walk a table: each row gets a new
 * SyntaxFixture, which parses the snippet and owns the resulting node, and the answer is compared
 * with the row. The last test skips the parser and scans lexed tokens directly.
 */
#include "receiver.h"

#include <gtest/gtest.h>

#include "syntax_test_util.h"

namespace velkan {
namespace {

using syntax::testing::SyntaxFixture;

TEST(ReceiverTest, HasSelfInSignature) {
  struct Row {
    const char* sig;
    bool has_self;
  };
  // A `self` receiver counts here even when `Self` is not written. In macro arguments an `fn`
  // token turns the answer to false although `Self` is present.
  const Row rows[] = {
      {"fn f(&self)", true},
      {"fn f(self: Box<Self>)", true},
      {"fn f(mut self)", true},
      {"fn f(x: u32) -> u32", false},
      {"fn f(x: u32) -> Self", true},
      {"fn f<T: Into<Self>>(x: T)", true},
      {"fn f(x: u32) where Self: Sized", true},
      {"fn f(x: <Self as Tr>::A)", true},
      {"fn f(x: <T as Tr>::A)", false},
      {"fn f(x: m!(Self))", true},
      {"fn f(x: m!(Self, fn))", false},
  };
  for (const Row& row : rows) {
    SyntaxFixture fixture;
    syntax::Signature* sig = fixture.parse(row.sig, syntax::parse_signature);
    ASSERT_NE(sig, nullptr) << row.sig << ": " << fixture.error();
    EXPECT_EQ(has_self_in_sig(*sig), row.has_self) << row.sig;
  }
}

TEST(ReceiverTest, HasSelfInBlock) {
  struct Row {
    const char* block;
    bool has_self;
  };
  // Unlike in a signature, lowercase `self` does not count. `Self` counts as a path or call, but
  // not as the name of a struct literal or struct pattern, nor inside a nested item.
  const Row rows[] = {
      {"{ self.x }", false},
      {"{ Self::build() }", true},
      {"{ Self(1) }", true},
      {"{ let v: Vec<Self> = Vec::new(); }", true},
      {"{ Self { x: 1 } }", false},
      {"{ let Self { x, .. } = y; }", false},
      {"{ match y { Self::A => 1 } }", true},
      {"{ fn inner() -> Self { loop {} } }", false},
      {"{ impl Other { fn g(&self) {} } }", false},
      {"{ dbg!(Self::NAME) }", true},
      {"{ m!(Self, fn) }", false},
      {"{ m!(\"Self\") }", false},
      {"{ m!((Self)) }", true},
      {"{ macro_rules! m { () => { Self } } }", false},
  };
  for (const Row& row : rows) {
    SyntaxFixture fixture;
    syntax::Block* block = fixture.parse(row.block, syntax::parse_block);
    ASSERT_NE(block, nullptr) << row.block << ": " << fixture.error();
    EXPECT_EQ(has_self_in_block(*block), row.has_self) << row.block;
  }
}

TEST(ReceiverTest, MutPatFindsTheLastMutBinding) {
  struct Row {
    const char* pat;
    int column;  // 1-based column of the `mut` found; 0 for none
  };
  // In `(mut a, mut b)` the later binding wins, at column 9. In `mut x @ Some(mut y)` the outer
  // one at column 1 wins over the inner one at 14. The `mut` of `&mut x` belongs to the reference,
  // so nothing is found.
  const Row rows[] = {
      {"(mut a, b)", 2},
      {"(mut a, mut b)", 9},
      {"(a, b)", 0},
      {"_", 0},
      {"&mut x", 0},
      {"Point { x: mut px, .. }", 12},
      {"mut x @ Some(mut y)", 1},
  };
  for (const Row& row : rows) {
    SyntaxFixture fixture;
    syntax::Pat* pat = fixture.parse(row.pat, syntax::parse_pat);
    ASSERT_NE(pat, nullptr) << row.pat << ": " << fixture.error();
    syntax::Token found = mut_pat(*pat);
    int column =
        found.present()
            ? static_cast<int>(fixture.sources().start(found.span()).column)
            : 0;
    EXPECT_EQ(column, row.column) << row.pat;
  }
}

TEST(ReceiverTest, TokenScansSeeEveryDepthButNotLiterals) {
  SyntaxFixture fixture;
  syntax::TokenSlice tokens = fixture.lex("a ( b [ { Self } ] ) \"fn\" r#fn");
  EXPECT_TRUE(has_self_in_token_stream(tokens));
  EXPECT_FALSE(contains_fn(tokens));
  syntax::Arena arena;
  syntax::TokenList renamed;
  renamed.assign(arena, tokens);
  // The copy must come back unchanged as well as the result being false; same_tokens also compares
  // spacing and spans.
  EXPECT_FALSE(ReplaceSelf().visit_token_stream(renamed));
  EXPECT_TRUE(syntax::testing::same_tokens(tokens, renamed));
}

}  // namespace
}  // namespace velkan
