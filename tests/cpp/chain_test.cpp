// Flat chains (`a + b + c`, `x.f().g()`, `else if`): as long as the source
// makes them, they cost no nesting depth, and the printer, the walkers and
// the dump go through them without recursing along them. Each case is far
// longer than any stack could recurse through in these tests.
#include "syntax/chain.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "receiver.h"
#include "syntax/dump.h"
#include "syntax/visit.h"
#include "syntax_test_util.h"

namespace syntax {
namespace {

using testing::same_tokens;
using testing::SyntaxFixture;

constexpr int kLinks = 100000;

auto repeat(std::string_view head, std::string_view link, int n)
    -> std::string {
  std::string source(head);
  for (int i = 0; i < n; ++i) source += link;
  return source;
}

// Counts the nodes the default descent reaches, by kind of hook.
class CountVisits : public VisitorMut {
 public:
  int exprs = 0;
  int idents = 0;
  void visit_expr(Expr*& slot) override {
    ++exprs;
    VisitorMut::visit_expr(slot);
  }
  void visit_ident(Ident&) override { ++idents; }
};

TEST(Chains, LongChainsParsePrintWalkAndDump) {
  struct Row {
    const char* head;
    const char* link;
    const char* tail;
    int exprs_per_link;  // expressions the walk reaches per link
    int idents_per_link;
  };
  const Row rows[] = {
      {"x", " + a", "", 2, 1},
      {"x", " as T", "", 1, 1},
      {"x", ".f()", "", 1, 1},
      {"x", ".f(a)", "", 2, 2},
      {"x", ".f::<T>()", "", 1, 2},
      {"x", ".g", "", 1, 1},
      {"x", ".0 ", "", 1, 0},  // `.0.0` would be a float
      {"x", "?", "", 1, 0},
      {"x", ".await", "", 1, 0},
      {"x", "(a)", "", 2, 1},
      {"x", "[a]", "", 2, 1},
      {"x", ".f()? * a.g[0] - b", "", 9, 4},
      {"if a {}", " else if a {}", " else {}", 2, 1},
      {"if let Some(y) = a { y }", " else if let Some(y) = a { y }", "", 4, 4},
  };
  for (const Row& row : rows) {
    std::string source = repeat(row.head, row.link, kLinks) + row.tail;
    SyntaxFixture fixture;
    Expr* expr = fixture.parse(source, parse_expr);
    ASSERT_NE(expr, nullptr) << row.link << ": " << fixture.error();

    TokenStream printed;
    print(*expr, printed);
    EXPECT_TRUE(same_tokens(fixture.tokens(), printed.entries())) << row.link;

    CountVisits counts;
    counts.visit_expr(expr);
    // The head and the tail add a few visits of their own.
    EXPECT_GE(counts.exprs, row.exprs_per_link * kLinks) << row.link;
    EXPECT_LE(counts.exprs, row.exprs_per_link * kLinks + 4) << row.link;
    EXPECT_GE(counts.idents, row.idents_per_link * kLinks) << row.link;
    EXPECT_LE(counts.idents, row.idents_per_link * kLinks + 4) << row.link;

    // Linear in the chain's length (the levels past a few dozen are
    // numbered, not indented): a quadratic dump would be some 10^10 bytes.
    EXPECT_LT(dump(*expr).size(), size_t{5000} * kLinks) << row.link;
  }
}

TEST(Chains, ChainsInsideChains) {
  // Each operand a chain of its own, each argument too.
  std::string operand = repeat("a", ".f(b + c.d)", 200);
  std::string source = repeat(operand, " + " + operand, 200);
  SyntaxFixture fixture;
  Expr* expr = fixture.parse(source, parse_expr);
  ASSERT_NE(expr, nullptr) << fixture.error();
  TokenStream printed;
  print(*expr, printed);
  EXPECT_TRUE(same_tokens(fixture.tokens(), printed.entries()));
  CountVisits counts;
  counts.visit_expr(expr);
  // 201 operands of `a` and 200 links of a call, `b + c.d`, `b`, `c.d`
  // and `c`; 200 additions.
  EXPECT_EQ(counts.exprs, 201 * (1 + 200 * 5) + 200);
}

// The dump of a short chain is that of any tree: each child one level
// deeper than its parent, after its field's name.
TEST(Chains, DumpOfAShortChain) {
  EXPECT_EQ(testing::parse_dump("a.f(b) + c", parse_expr),
            "ExprBinary\n"
            "  left: \n"
            "  ExprMethodCall\n"
            "    receiver: \n"
            "    ExprPath\n"
            "      path: \n"
            "      Path\n"
            "        segments: \n"
            "        PathSegment\n"
            "          ident: a\n"
            "    dot: .\n"
            "    method: f\n"
            "    paren_open: (\n"
            "    args: \n"
            "    ExprPath\n"
            "      path: \n"
            "      Path\n"
            "        segments: \n"
            "        PathSegment\n"
            "          ident: b\n"
            "    paren_close: )\n"
            "  op: +\n"
            "  right: \n"
            "  ExprPath\n"
            "    path: \n"
            "    Path\n"
            "      segments: \n"
            "      PathSegment\n"
            "        ident: c\n");
}

// Records the order in which hooks start and end, and stops at one node.
class Trace : public VisitorMut {
 public:
  std::vector<std::string> events;
  std::string_view stop_at;

  void visit_expr(Expr*& slot) override {
    std::string name(node_kind_name(slot->kind));
    if (auto* path = dyn_cast<ExprPath>(slot)) {
      name = std::string(path->path->segments[0]->ident.token.text());
    }
    events.push_back(name);
    if (name == stop_at) return;
    VisitorMut::visit_expr(slot);
  }
};

auto trace(std::string_view source, std::string_view stop_at = {})
    -> std::string {
  SyntaxFixture fixture;
  Expr* expr = fixture.parse(source, parse_expr);
  if (expr == nullptr) return "error: " + fixture.error();
  Trace trace;
  trace.stop_at = stop_at;
  trace.visit_expr(expr);
  std::string text;
  for (const std::string& event : trace.events) {
    text += text.empty() ? "" : " ";
    text += event;
  }
  return text;
}

// Links one after the other, their other children from the outermost link
// inward; a hook that does not descend cuts off the rest of the chain.
TEST(Chains, WalkOrder) {
  EXPECT_EQ(trace("a + b + c"), "ExprBinary c ExprBinary b a");
  EXPECT_EQ(trace("a.f(b).g(c)"), "ExprMethodCall c ExprMethodCall b a");
  EXPECT_EQ(trace("if a {} else if b {} else { c }"),
            "ExprIf a ExprIf b ExprBlock c");
  EXPECT_EQ(trace("a.f(b) + c", "ExprMethodCall"),
            "ExprBinary c ExprMethodCall");
  EXPECT_EQ(trace("(a + b) * (c + d)"),
            "ExprBinary ExprParen ExprBinary d c ExprParen ExprBinary b a");
}

// A walker that rewrites (here, `self` to `__self`) reaches every link.
TEST(Chains, RenamingReachesEveryLink) {
  std::string source =
      repeat("{ self.a", " + self.f(self)", kLinks) + " + if self.b {} " +
      repeat("", "else if self.c {} ", kLinks) + "else { self } }";
  SyntaxFixture fixture;
  Block* block = fixture.parse(source, parse_block);
  ASSERT_NE(block, nullptr) << fixture.error();
  velkan::ReplaceSelf().visit_block(*block);
  TokenStream printed;
  print(*block, printed);
  size_t renamed = 0;
  for (const Token& token : printed.entries()) {
    EXPECT_FALSE(token.is_keyword("self"));
    if (token.is_keyword("__self")) ++renamed;
  }
  EXPECT_EQ(renamed, size_t{3} * kLinks + 3);
}

}  // namespace
}  // namespace syntax
