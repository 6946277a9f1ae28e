// Which groups of a method body's text the proc-macro layer may hand over
// opaque, and that the engine's output is then the same, entry for entry,
// as for the whole input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "abi.h"
#include "golden.h"
#include "read_file.h"
#include "scanned_input.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"

namespace {

namespace fs = std::filesystem;

// The groups of `text` as `<delimiter>[o]<inside>` words (`o`: opaque),
// or "failed".
auto scanned(std::string_view text) -> std::string {
  std::vector<uint32_t> words(text.size() + 1);
  size_t entries = 0;
  const size_t count = velkan_scan_groups(text.data(), text.size(),
                                          words.data(), words.size(), &entries);
  if (count == VELKAN_SCAN_FAILED) return "failed";
  std::string shown;
  for (size_t i = 0; i < count; ++i) {
    if (!shown.empty()) shown += ' ';
    shown += "({["[words[i] & VELKAN_SCAN_DELIMITER_MASK];
    if ((words[i] & VELKAN_SCAN_OPAQUE) != 0) shown += 'o';
    shown += std::to_string(words[i] >> VELKAN_SCAN_INSIDE_SHIFT);
  }
  return shown;
}

TEST(GroupScan, FindsTheGroupsTheEngineReadsInside) {
  struct Case {
    const char* text;
    const char* groups;
  };
  const Case cases[] = {
      // Opaque: no `self`, `Self`, `__self` or `fn` inside, and not a
      // bracket the parser cannot read empty (attributes, indexes, types).
      {"{ f(a) x[1] v![2] #[a(b)] (self.g)(b) }",
       "{7 (o0 [0 [o0 [1 (o0 (0 (o0"},
      {"{ { { self } } (Self) [__self] {fn} }", "{5 {1 {0 (0 [0 {0"},
      {"{ (myself, selfish, self_, fns) }", "{o1 (o0"},
      {"{ (r#fn) (r#self2) }", "{2 (0 (o0"},
      // Delimiters and words inside literals are neither groups nor words.
      {R"({ ("{" '{' b'}' '\'' r#"}"# br"(" c"]" b"\"(") ("self") })",
       "{o2 (o0 (o0"},
      {"{ ('a', '\\u{7b}', 'é', \"\\\\\") }", "{o1 (o0"},
      // A lifetime is not a character literal.
      {"{ (&'a str, 'b: loop {}) }", "{o2 (o1 {o0"},
      {"{ m! [self] #![attr] }", "{2 [0 [0"},
      // A doc comment is the group of its attribute; a comment is nothing.
      {"{ /// (doc)\n (1) //! {in\n /* (c /* d */) */ /** e */ self }",
       "{4 [0 (o0 [0 [0"},
      {"{ ( }", "failed"},
      {"{ ) }", "failed"},
      {"{ \"unterminated }", "failed"},
      {"{ r#\"unterminated\"# }\"", "failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanned(c.text), c.groups) << c.text;
  }
}

// The flat entries of the walk the proc-macro layer checks: each token tree
// as the compiler hands it over.
TEST(GroupScan, CountsTheEntriesOfTheWalk) {
  struct Case {
    const char* text;
    size_t entries;
  };
  const Case cases[] = {
      {"{ a.0.1 }", 5},          // `0.1` is one literal
      {"{ 1.5e-3 0x1e+5 }", 6},  // a signed exponent is decimal only
      {"{ 'a: loop {} }", 8},    // a lifetime is `'` and a name
      {"{ $crate::x }", 6},
      {"{ /// d\n x }", 9},  // `#`, and `[doc = \"...\"]`
      {"{ //! d\n x }", 10},
      {R"({ "s" r#"q"# b'x' 'c' c"z" })", 7},
      {"{ (a b (c)) self }", 5},  // an opaque group is its Open and Close
      {"{ (self (c)) }", 7},
  };
  for (const Case& c : cases) {
    const std::string_view text = c.text;
    std::vector<uint32_t> words(text.size() + 1);
    size_t entries = 0;
    ASSERT_NE(velkan_scan_groups(text.data(), text.size(), words.data(),
                                 words.size(), &entries),
              VELKAN_SCAN_FAILED)
        << text;
    EXPECT_EQ(entries, c.entries) << text;
  }
}

TEST(GroupScan, CountsEveryGroupBeyondTheRoomGiven) {
  const std::string text = "{ (a) (b) (c) }";
  uint32_t words[2] = {0, 0};
  size_t entries = 0;
  EXPECT_EQ(velkan_scan_groups(text.data(), text.size(), words, 2, &entries),
            4u);
  // Each opaque group is its Open and Close.
  EXPECT_EQ(entries, 2u + 3 * 2);
  EXPECT_EQ(words[0] >> VELKAN_SCAN_INSIDE_SHIFT, 3u);
}

// The items of `source` that carry `#[velkan]` or `#[velkan(...)]`: the
// arguments and the item, as the compiler hands them to the macro.
struct Call {
  syntax::TokenSlice args;
  syntax::TokenSlice item;
};
auto velkan_calls(syntax::TokenSlice trees) -> std::vector<Call> {
  std::vector<Call> calls;
  auto after = [&](size_t at) {
    return at + syntax::tree_size(trees.subspan(at));
  };
  size_t i = 0;
  while (i + 1 < trees.size()) {
    if (!trees[i].is_punct('#') ||
        !trees[i + 1].is_open(syntax::Delimiter::Bracket) ||
        i + 2 >= trees.size() || !trees[i + 2].is_keyword("velkan")) {
      i = after(i);
      continue;
    }
    const size_t attr_end = after(i + 1);
    syntax::TokenSlice args;
    if (i + 3 < attr_end - 1 &&
        trees[i + 3].is_open(syntax::Delimiter::Parenthesis)) {
      args = trees.subspan(i + 4, trees[i + 3].inner_size());
    }
    size_t end = attr_end;
    while (end < trees.size() &&
           !trees[end].is_open(syntax::Delimiter::Brace) &&
           !trees[end].is_punct(';')) {
      end = after(end);
    }
    if (end == trees.size()) break;
    end = after(end);
    calls.push_back({args, trees.subspan(attr_end, end - attr_end)});
    i = end;
  }
  return calls;
}

// Compares the outputs for every call in `source`; returns how many calls.
auto check_source(const std::string& source, const std::string& name,
                  size_t& opaque, size_t* bodies = nullptr) -> size_t {
  syntax::SourceMap sources;
  syntax::Arena arena;
  auto lexed = syntax::lex(source, sources, arena);
  if (!lexed.ok()) return 0;
  const std::vector<Call> calls = velkan_calls(lexed.stream().entries());
  for (const Call& call : calls) {
    EXPECT_EQ(velkan::tools::scanned_output_difference(call.args, call.item,
                                                       opaque, bodies),
              "")
        << name;
  }
  return calls.size();
}

TEST(GroupScan, OpaqueGroupsLeaveTheOutputAsItIs) {
  const std::string source = R"(
#[velkan]
impl Service for Svc {
    async fn describe(&self, x: u32) -> String {
        let label = match x % 3 { 0 => "zero", n if n > 10 => "large", _ => "m" };
        let parts: Vec<String> = self.items.iter().filter(|v| **v > x)
            .map(|v| format!("{}:{}", label, v)).collect();
        if parts.is_empty() { format!("{}: none", self.name) } else { parts.join(",") }
    }
    async fn nested(self: Box<Self>, w: &[u32]) -> u64 {
        fn helper(a: u32) -> u32 { a + 1 }
        let t = (w[0], [1u8; 2], vec![(1, 2)], r#"{"#, '}');
        let v = m!(self.x, fn f() {});
        struct Local { a: (u8, u8) }
        let s = Self::new(Local { a: (1, 2) });
        { (helper(t.0), s) }.0 as u64
    }
    #[cfg(test)]
    async fn attrs(&self) {
        #[allow(unused)]
        let x = (1, 2);
        /// A doc comment inside the body.
        let y = { (x.0) };
    }
    fn sync_method(&self) -> u32 { (1 + 2) * self.k }
    async fn reserved(&self) { let (a, __self) = (1, 2); }
    // Brace groups of signatures are no bodies; `->` closes no `<`.
    fn generic<T: Tr<{ 1 }>>(&self) -> Foo<{ 2 }> where T: Tr<{ 3 }> { self.k }
    async fn bound(&self) -> u8 where [(); { 4 }]: Sized, Foo<{ 5 }>: Tr { self.k }
    const C: S = S { a: (1, 2) };
    type F = fn(u8) -> u8;
    async fn after(&self) -> u8 { (self.k, 1).1 }
    unsafe extern "C" fn raw(&self) -> impl Fn() -> u8 { || (1) }
}

#[velkan(?Send)]
trait Store {
    async fn load(&self, key: &str) -> Option<u8> { (key.len() as u8).checked_add(1) }
    async fn plain() -> u8 { ((1)) }
}
)";
  size_t opaque = 0;
  size_t sync_bodies = 0;
  EXPECT_EQ(check_source(source, "inline", opaque, &sync_bodies), 2u);
  EXPECT_GT(opaque, 10u);
  // sync_method, generic and raw.
  EXPECT_EQ(sync_bodies, 3u);
}

TEST(GroupScan, GoldenInputsExpandAlikeScannedAndWhole) {
  size_t calls = 0;
  size_t opaque = 0;
  const fs::path root = fs::path(VELKAN_SOURCE_DIR) / "testdata" / "expand";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".rs") continue;
    std::string text;
    ASSERT_TRUE(velkan::tools::read_file(entry.path().string(), text));
    calls += check_source(velkan::tools::split_golden(text).input,
                          entry.path().string(), opaque);
  }
  EXPECT_GE(calls, 27u);
  EXPECT_GT(opaque, 10u);
}

}  // namespace
