// Patterns: every form prints back token for token; bindings, paths, ranges,
// tuples and alternatives get the structure the compiler gives them; errors
// stand where the compiler puts them; invisible groups of `$p:pat` and
// `$l:literal` fragments are understood and kept.
#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "syntax_test_util.h"

namespace syntax {
namespace {

using testing::parse_dump;
using testing::round_trips;
using testing::SyntaxFixture;

// The step that most tests here pass to the helpers: a callable that takes the stream and returns
// the node, or null once an error is recorded. It reads a complete pattern, with alternatives
// allowed at the top.
auto pat_step() {
  return [](ParseStream& in) { return parse_pat(in); };
}
// The same kind of step for the entry that stops at a top-level `|`. On `A | B` it reads `A` and
// leaves the rest, which the caller then reports as left over.
auto no_top_alt_step() {
  return [](ParseStream& in) { return parse_pat_no_top_alt(in); };
}

// One table row. In Shapes `expected` is the nested outline that shape() builds; in Errors it is
// the full message with its position.
struct Case {
  const char* source;
  const char* expected;
};

// The pattern and expression nodes of a dump, nested:
// "PatOr(PatIdent(PatIdent) PatIdent)". Paths, types and tokens are left
// out; the round-trip table covers where the tokens go.
auto shape(std::string_view dump) -> std::string {
  // A node whose name is already written but whose children may still come. `depth` is its
  // indentation in the dump; `has_children` says that a `(` was written, so a `)` is owed.
  struct Open {
    size_t depth;
    bool has_children;
  };
  std::string out;
  std::vector<Open> open;
  // Ends the innermost node. A leaf never got a `(`, so it gets no `)` either. There must be an
  // open node; both loops that call this test for that first.
  auto close = [&] {
    if (open.back().has_children) out += ')';
    open.pop_back();
  };
  size_t pos = 0;
  while (pos < dump.size()) {
    // The last line may lack a newline. find() then gives npos, the minimum cuts it back to the
    // size, and `end + 1` takes `pos` past the end, so the loop stops.
    size_t end = std::min(dump.find('\n', pos), dump.size());
    std::string_view line = dump.substr(pos, end - pos);
    pos = end + 1;
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) continue;
    std::string_view name = line.substr(indent);
    // Field lines such as `subpat: ` or `ident: x` carry a colon, node lines hold just the kind
    // name. A label stands at the same indentation as the node below it, so it must go before
    // depths are compared.
    if (name.find(':') != std::string_view::npos) continue;  // a field
    // `Path` and `PathSegment` begin with `Pat` as well and are ruled out here. `PatPath` stays,
    // because its fourth letter is a capital.
    bool pattern = name.starts_with("Pat") && !name.starts_with("Path");
    // `FieldPat` is named on its own as it has neither prefix. A node skipped here is not pushed,
    // so what it holds counts as children of the nearest node that was kept.
    if (!pattern && !name.starts_with("Expr") && name != "FieldPat") continue;
    while (!open.empty() && open.back().depth >= indent) close();
    // Nodes at this depth or deeper are closed by now, so the last open one is the parent. For `x
    // @ A | B` the depths run 0, 2, 4, 2: the first three give `PatOr(PatIdent(PatIdent`, the
    // return to 2 adds `)`, a space and `PatIdent`, and the end adds the last `)`.
    if (!open.empty() && !open.back().has_children) {
      out += '(';
      open.back().has_children = true;
    } else if (!out.empty()) {
      out += ' ';
    }
    out += name;
    // The `(` waits until a child turns up, since the dump does not announce at this line whether
    // one follows.
    open.push_back({indent, false});
  }
  while (!open.empty()) close();
  return out;
}

auto pat_shape(std::string_view source) -> std::string {
  std::string dump = parse_dump(source, pat_step());
  // An error text must not reach shape(): it contains a colon, would be dropped as a field line
  // and come out as an empty string. Passed through, it shows up in the failed comparison.
  if (dump.starts_with("error: ")) return dump;
  return shape(dump);
}

// Compares tokens only, so a pattern with the wrong node kinds could still pass; Shapes covers
// that. What it does catch is a lost or invented token, such as the trailing comma of `(a,)` or
// the leading `|` of `| A`.
TEST(ParsePats, RoundTrip) {
  const char* cases[] = {
      // bindings and wildcards
      "x",
      "mut x",
      "ref x",
      "ref mut x",
      "x @ Some(_)",
      "ref mut x @ 1..=5",
      "r#match",
      "_",
      "union",
      "default",
      "macro_rules",
      // literals
      "1",
      "-1",
      "- 1",
      "b'a'",
      "'a'",
      "\"s\"",
      "r#\"s\"#",
      "b\"s\"",
      "c\"s\"",
      "1.5",
      "-0.5f64",
      "true",
      "false",
      "0u8",
      // ranges
      "1..=5",
      "1..5",
      "1..",
      "..=5",
      "..5",
      "-10..=-1",
      "'a'..='z'",
      "1...5",
      "A::B..=C",
      "<T as Tr>::MIN..=0",
      "i32::MIN..",
      "..=u8::MAX",
      "x..=y",
      "const { 1 }..=const { 2 }",
      "0..=const { N }",
      "..-1",
      // paths
      "None",
      "A::B",
      "::A",
      "self",
      "Self",
      "super::A",
      "crate::A::B",
      "<T as Tr>::C",
      "<T>::C",
      "Vec::<u8>::NEW",
      "Self::A",
      // tuples and parentheses
      "()",
      "(a)",
      "(a,)",
      "(a, b)",
      "(a, b,)",
      "(..)",
      "(a, ..)",
      "(.., a)",
      "((a))",
      "(A | B)",
      "(| A | B)",
      // tuple structs and structs
      "S(a, ..)",
      "S()",
      "S(..)",
      "A::B(x, y,)",
      "Some(A | B)",
      "Self(a)",
      "<T as Tr>::A(x)",
      "S { a, ref mut b, c: p, 0: x, .. }",
      "S {}",
      "S { .. }",
      "S { a, }",
      "S { a: S { b, .. }, c: (d, e) }",
      "S { #[cfg(x)] a, #[attr] b: _, #[cfg(y)] .. }",
      "S { r#type, mut x, ref y }",
      "<T as Tr>::A { x }",
      "S { box ref a, box b, c }",
      // slices
      "[]",
      "[a]",
      "[a, .., b]",
      "[a, rest @ ..]",
      "[.., last,]",
      "[ref mut x, ..]",
      "[1 | 2, _]",
      // references and boxes
      "&a",
      "&mut a",
      "&&a",
      "&&mut a",
      "& &a",
      "&(0..=9)",
      "&0...9",
      "&[a, b]",
      "box p",
      "box ref mut x",
      "&box (a, b)",
      // alternatives
      "A | B",
      "| A | B",
      "| A",
      "Some(1 | 2) | None",
      "0..=9 | 20..",
      // const blocks and macros
      "const { N }",
      "const { N + 1 }",
      "m!()",
      "m![a, b]",
      "a::m! { x }",
      "deref!(x)",
      // unstable forms that rustc's parser accepts: never and guard patterns
      "!",
      "Err(!)",
      "(A if x)",
      "(A(a) if a > 0) | (B if f(1, 2))",
      "[x if x > 0, ..]",
      "S { a: 1 if c, b }",
      "mut ref x",
      "Some(mut ref mut x @ _)",
  };
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, pat_step())) << source;
  }
}

// Pins the nesting. After `@` one alternative is read, so in `x @ A | B` the binding ends before
// the `|`, while the parentheses in `x @ (A | B)` put both cases under it.
TEST(ParsePats, Shapes) {
  const Case cases[] = {
      // A lone identifier binds, whatever its case; `::`, `(`, `{`, `!` and
      // a range operator make it a path.
      {"None", "PatIdent"},
      {"x @ A | B", "PatOr(PatIdent(PatIdent) PatIdent)"},
      {"x @ (A | B)", "PatIdent(PatParen(PatOr(PatIdent PatIdent)))"},
      {"A::B", "PatPath"},
      {"A(x)", "PatTupleStruct(PatIdent)"},
      {"A { x }", "PatStruct(FieldPat(PatIdent))"},
      {"A { box x }", "PatStruct(FieldPat(PatBox(PatIdent)))"},
      {"m!(x)", "PatMacro"},
      {"x..", "PatRange(ExprPath)"},
      {"x..=y", "PatRange(ExprPath ExprPath)"},
      {"mut x", "PatIdent"},
      // One element without a comma is a parenthesized pattern; `(..)` is a
      // tuple.
      {"(a)", "PatParen(PatIdent)"},
      {"(a,)", "PatTuple(PatIdent)"},
      {"(..)", "PatTuple(PatRest)"},
      {"()", "PatTuple"},
      // `..` is a rest pattern unless a bound follows.
      {"[a, .., b]", "PatSlice(PatIdent PatRest PatIdent)"},
      {"[a, rest @ ..]", "PatSlice(PatIdent PatIdent(PatRest))"},
      {"..5", "PatRange(ExprLit)"},
      {"..=X", "PatRange(ExprPath)"},
      {"..", "PatRest"},
      // Literals and bounds.
      {"-1", "PatLit(ExprUnary(ExprLit))"},
      {"true", "PatLit(ExprLit)"},
      {"-1..=-1", "PatRange(ExprUnary(ExprLit) ExprUnary(ExprLit))"},
      {"const { 1 }", "PatConst(ExprLit)"},
      {"const { 1 }..", "PatRange(ExprConst(ExprLit))"},
      // `&&` is two references; `&mut` takes the `mut`.
      {"&&a", "PatReference(PatReference(PatIdent))"},
      {"&mut a", "PatReference(PatIdent)"},
      {"&pin mut a", "PatVerbatim"},
      {"(&pin const a, &pin)", "PatTuple(PatVerbatim PatReference(PatIdent))"},
      {"box &a", "PatBox(PatReference(PatIdent))"},
      // A leading `|` makes an or-pattern even of one case, so it is kept.
      {"| A", "PatOr(PatIdent)"},
      {"Some(| A | B)", "PatTupleStruct(PatOr(PatIdent PatIdent))"},
      {"A | B | C", "PatOr(PatIdent PatIdent PatIdent)"},
      {"Err(!)", "PatTupleStruct(PatVerbatim)"},
      {"mut ref mut x", "PatVerbatim"},
      {"ref pin mut x", "PatVerbatim"},
      {"(mut ref pin const w @ _, ref pin)", "PatTuple(PatVerbatim PatIdent)"},
      {"(x if y, z)", "PatTuple(PatVerbatim PatIdent)"},
      {"S { a: A | B, .. }",
       "PatStruct(FieldPat(PatOr(PatIdent PatIdent)) PatRest)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pat_shape(c.source), c.expected) << c.source;
  }
}

// Whole dumps, to tie each token to its field. A token that is absent has no line, and separators
// have none either: the commas of the struct pattern do not appear. The old `...` is kept as the
// range's own limits and not turned into `..=`.
TEST(ParsePats, TokensLandInTheirFields) {
  EXPECT_EQ(parse_dump("ref mut x @ 1...2", pat_step()),
            "PatIdent\n"
            "  ref_kw: ref\n"
            "  mut_kw: mut\n"
            "  ident: x\n"
            "  at: @\n"
            "  subpat: \n"
            "  PatRange\n"
            "    start: \n"
            "    ExprLit\n"
            "      lit: 1\n"
            "    limits: ...\n"
            "    end: \n"
            "    ExprLit\n"
            "      lit: 2\n");
  // A shorthand field has no member; a named or numbered one has.
  EXPECT_EQ(parse_dump("S { ref a, 0: b, }", pat_step()),
            "PatStruct\n"
            "  path: \n"
            "  Path\n"
            "    segments: \n"
            "    PathSegment\n"
            "      ident: S\n"
            "  brace_open: {\n"
            "  fields: \n"
            "  FieldPat\n"
            "    pat: \n"
            "    PatIdent\n"
            "      ref_kw: ref\n"
            "      ident: a\n"
            "  fields: \n"
            "  FieldPat\n"
            "    member_index: 0\n"
            "    colon: :\n"
            "    pat: \n"
            "    PatIdent\n"
            "      ident: b\n"
            "  brace_close: }\n");
}

TEST(ParsePats, NoTopAlternatives) {
  // Function and closure parameters: `|` ends the pattern.
  SyntaxFixture fixture;
  // The result is null because the whole source has to be consumed: `A` is a valid pattern, but
  // the `|` in column 3 is left over.
  EXPECT_EQ(fixture.parse("A | B", no_top_alt_step()), nullptr);
  EXPECT_EQ(fixture.error(), "1:3: unexpected token");
  // The restriction holds for the top level only; inside parentheses alternatives are read as
  // usual.
  EXPECT_TRUE(round_trips("(A | B)", no_top_alt_step()));
  EXPECT_TRUE(round_trips("x @ 1..=2", no_top_alt_step()));
  // `||` is never an alternative.
  SyntaxFixture or_or;
  // This needs a fixture of its own, since the first one already carries the error of the parse
  // above.
  EXPECT_EQ(or_or.parse("A || B", pat_step()), nullptr);
  EXPECT_EQ(or_or.error(), "1:3: unexpected token");
}

// Positions are line and column counted from 1, so `(a b)` fails at its fourth character. When the
// whole source runs out there is no token to point at and the position reads `call_site`. A `..`
// in a struct pattern must be last, even a comma after it is refused.
TEST(ParsePats, Errors) {
  const Case cases[] = {
      {"", "call_site: unexpected end of input, expected pattern"},
      {"=", "1:1: expected pattern"},
      {"A |", "call_site: unexpected end of input, expected pattern"},
      {"(a b)", "1:4: expected `,`"},
      {"[a, b c]", "1:7: expected `,`"},
      {"S { a b }", "1:7: expected `,` or `}`"},
      {"S { .., a }", "1:7: expected `}`"},
      {"S { a, .., }", "1:10: expected `}`"},
      {"S { 1 }", "1:5: expected identifier"},
      {"S { x @ y }", "1:7: expected `,` or `}`"},
      {"mut 1", "1:5: expected identifier"},
      {"ref mut", "call_site: unexpected end of input, expected identifier"},
      {"x @", "call_site: unexpected end of input, expected pattern"},
      {"1..=",
       "call_site: unexpected end of input, inclusive range with no end"},
      {"1...",
       "call_site: unexpected end of input, inclusive range with no end"},
      {"..=",
       "call_site: unexpected end of input, inclusive range with no end"},
      {"...5", "1:1: range-to patterns with `...` are not allowed"},
      {"-x", "1:2: expected literal"},
      {"&0..=9", "1:3: the range pattern here has ambiguous interpretation"},
      {"box 1..", "1:6: the range pattern here has ambiguous interpretation"},
      {"&..5", "1:2: the range pattern here has ambiguous interpretation"},
      {"{ x }", "1:1: expected pattern"},
      {"x y", "1:3: unexpected token"},
  };
  for (const Case& c : cases) {
    // Each source gets a new fixture, so that the error read below belongs to this source and not
    // to an earlier one.
    SyntaxFixture fixture;
    EXPECT_EQ(fixture.parse(c.source, pat_step()), nullptr) << c.source;
    EXPECT_EQ(fixture.error(), c.expected) << c.source;
  }
}

// A token stream with invisible groups, as `macro_rules!` leaves them
// around fragments. The lexer makes none, so the stream is put together
// from lexed pieces: every `$` of the source stands for the next fragment,
// wrapped in a None-delimited group.
class GroupedStream {
 public:
  // Builds the stream in source order, taking one fragment per `$`. `$..=$` with `1` and `-2`
  // gives a group around `1`, then `..=`, then a group around `-` and `2`.
  GroupedStream(std::string_view source,
                const std::vector<std::string_view>& fragments) {
    size_t next = 0;
    // The loop walks a stream held in `pieces_` while lex_piece() appends more streams to it. That
    // works because a deque leaves its elements where they are when it grows at the end; a vector
    // would relocate them.
    for (const Token& token : lex_piece(source)) {
      switch (token.kind()) {
        case TokenKind::Open:
          stream_.open_group(token);
          break;
        case TokenKind::Close:
          stream_.close_group(token);
          break;
        default:
          if (!token.is_punct('$')) {
            stream_.push(token);
            break;
          }
          // at() throws if the source has more `$` than there are fragments, so a bad table row
          // cannot read past the list.
          TokenSlice fragment = lex_piece(fragments.at(next++));
          // The `$` itself is dropped; its span goes to both ends of the group that replaces it.
          stream_.open_group(Delimiter::None, token.span(), token.span());
          stream_.append(fragment);
          stream_.close_group(token.span());
      }
    }
  }

  // The parser's input and also the reference for the printed tokens, so a group lost in printing
  // counts as a difference.
  auto tokens() const -> TokenSlice { return stream_.entries(); }
  // Meant to run once per object: an error stays in `state_` for error() to read. Keep the object
  // alive while the pattern is in use, as its tokens refer to text stored here.
  auto parse() -> Pat* { return parse_whole(tokens(), state_, pat_step()); }
  // Gives the bare message without a position, unlike the fixture's error(), and an empty string
  // when nothing failed.
  auto error() const -> std::string {
    return state_.failed() ? state_.error().message() : "";
  }

 private:
  auto lex_piece(std::string_view piece) -> TokenSlice {
    // The text is copied into the deque before lexing. A short string may keep its characters
    // inside the string object, so the object must not move once tokens point at it.
    const std::string& text = texts_.emplace_back(piece);
    auto result = lex(text, sources_, arena_);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns a slice. A piece that fails to lex goes on as an empty stream.
    EXPECT_TRUE(result.ok()) << piece;
    pieces_.push_back(result.ok() ? std::move(result.stream()) : TokenStream());
    return pieces_.back().entries();
  }

  // Must be declared before `state_`: members are initialised in this order, and `state_` is built
  // on the arena.
  Arena arena_;
  SourceMap sources_;
  ParseState state_{arena_};
  std::deque<std::string> texts_;  // tokens point into these texts
  std::deque<TokenStream> pieces_;
  TokenStream stream_;
};

TEST(ParsePats, InvisibleGroups) {
  struct GroupCase {
    const char* source;
    // Taken in order, one for each `$` in `source`.
    std::vector<std::string_view> fragments;
    const char* expected;
  };
  const GroupCase cases[] = {
      {"$", {"x"}, "PatGroup(PatIdent)"},
      {"$ | B",
       {"A | B"},
       "PatOr(PatGroup(PatOr(PatIdent PatIdent)) PatIdent)"},
      {"Some($)",
       {"(a, b)"},
       "PatTupleStruct(PatGroup(PatTuple(PatIdent PatIdent)))"},
      {"&$", {"1"}, "PatReference(PatGroup(PatLit(ExprLit)))"},
      // A literal fragment as a range bound keeps its group in the bound.
      {"$..=$",
       {"1", "-2"},
       "PatRange(ExprGroup(ExprLit) ExprGroup(ExprUnary(ExprLit)))"},
      {"0..$", {"9"}, "PatRange(ExprLit ExprGroup(ExprLit))"},
      {"-$", {"1"}, "PatLit(ExprUnary(ExprGroup(ExprLit)))"},
      // A path fragment that a tuple-struct or struct pattern continues.
      {"$(x)", {"a::B"}, "PatTupleStruct(PatIdent)"},
      {"$ { x }", {"a::S"}, "PatStruct(FieldPat(PatIdent))"},
  };
  for (const GroupCase& c : cases) {
    GroupedStream stream(c.source, c.fragments);
    Pat* pat = stream.parse();
    // ASSERT, since the lines below dereference the pattern.
    ASSERT_NE(pat, nullptr) << c.source << ": " << stream.error();
    EXPECT_EQ(shape(dump(*pat)), c.expected) << c.source;
    TokenStream printed;
    print(*pat, printed);
    EXPECT_TRUE(testing::same_tokens(stream.tokens(), printed.entries()))
        << c.source;
  }
  // One group must hold exactly one pattern. `a` is read, `b` is left inside the group, and that
  // is an error even though nothing follows the group.
  GroupedStream two_patterns("$", {"a b"});
  EXPECT_EQ(two_patterns.parse(), nullptr);
  EXPECT_EQ(two_patterns.error(), "unexpected token");
}

// Recursive descent without a limit would run out of stack on input like this. The depth has to be
// counted along each way a pattern can contain another, the prefix forms without a closing token
// included.
TEST(ParsePats, DeepNestingIsAnErrorNotACrash) {
  struct Nest {
    std::string_view open;
    std::string_view close;
  };
  const Nest nests[] = {
      {"(", ")"}, {"[", "]"},   {"S { a: ", " }"},
      {"&", ""},  {"box ", ""}, {"x @ ", ""},
  };
  for (const Nest& nest : nests) {
    std::string source;
    for (int i = 0; i < 100000; ++i) source += nest.open;
    source += "x";
    for (int i = 0; i < 100000; ++i) source += nest.close;
    SyntaxFixture fixture;
    EXPECT_EQ(fixture.parse(source, pat_step()), nullptr) << nest.open;
    // Only the message part is searched for, as the position differs by opener. The output is cut
    // to 200 characters.
    EXPECT_NE(fixture.error().find("nesting is too deep"), std::string::npos)
        << nest.open << ": " << fixture.error().substr(0, 200);
  }
}

}  // namespace
}  // namespace syntax
