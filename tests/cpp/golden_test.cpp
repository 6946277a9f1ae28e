// Golden files of the macro's expansion: testdata/expand/<module>/*.rs, one
// test each. A file holds the input source, the separator line and the
// output velkan-expand prints for it (golden.h); fail_*.rs files expect
// errors instead. Every expected output must also lex back to the tokens it
// was printed from and parse again as a file.
//
// VELKAN_UPDATE_GOLDEN=1 rewrites the expected parts from the actual
// output (review the diff before committing it).
#include "golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "expand_file.h"
#include "read_file.h"

namespace velkan::tools {
namespace {

namespace fs = std::filesystem;

// One directory per module of the macro.
constexpr std::string_view kModules[] = {
    "args", "parse", "verbatim", "expand", "bound", "receiver", "lifetime"};

auto golden_root() -> fs::path {
  return fs::path(VELKAN_SOURCE_DIR) / "testdata" / "expand";
}

struct GoldenCase {
  std::string module;
  fs::path path;
};

auto collect_cases() -> std::vector<GoldenCase> {
  std::vector<GoldenCase> cases;
  for (std::string_view module : kModules) {
    fs::path dir = golden_root() / module;
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      if (entry.path().extension() == ".rs") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (fs::path& file : files)
      cases.push_back({std::string(module), std::move(file)});
  }
  return cases;
}

auto update_requested() -> bool {
  const char* value = std::getenv("VELKAN_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.path; }

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, Expands) {
  const GoldenCase& c = GetParam();
  std::string text;
  ASSERT_TRUE(read_file(c.path.string(), text)) << c.path;
  GoldenFile golden = split_golden(text);
  ASSERT_TRUE(golden.has_separator || update_requested())
      << c.path << " has no `" << kGoldenSeparator << "` line";
  GoldenOptions options = golden_options(golden.input);
  ASSERT_TRUE(options.error.empty()) << c.path << ": " << options.error;

  ExpandResult result = expand_file(golden.input, options.options);
  std::string actual = golden_expected(result);
  if (update_requested()) {
    if (actual != golden.expected) {
      std::ofstream(c.path, std::ios::binary | std::ios::trunc)
          << join_golden(golden, actual);
    }
  } else {
    EXPECT_EQ(golden.expected, actual) << c.path;
  }

  const bool named_fail = expects_failure(c.path.filename().string());
  if (named_fail) {
    EXPECT_FALSE(result.ok()) << c.path << " is named fail_* but expands";
    return;
  }
  ASSERT_TRUE(result.ok()) << c.path << " fails but is not named fail_*:\n"
                           << actual;
  Reparse again = reparse(result.text);
  ASSERT_FALSE(again.error)
      << c.path
      << ": the output does not parse again: " << format(*again.error);
  EXPECT_EQ(again.notation, result.notation)
      << c.path << ": the output does not lex back to the expanded tokens";
}

auto case_name(const ::testing::TestParamInfo<GoldenCase>& info)
    -> std::string {
  std::string name = info.param.module + "_" + info.param.path.stem().string();
  std::replace_if(
      name.begin(), name.end(),
      [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Expand, GoldenTest,
                         ::testing::ValuesIn(collect_cases()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

// A missing or misnamed directory would silently run nothing: each module
// has its directory (modules whose goldens are still to come keep an empty
// one), and the files in it are all golden files.
TEST(GoldenFilesTest, EveryModuleHasItsDirectory) {
  for (std::string_view module : kModules) {
    fs::path dir = golden_root() / module;
    EXPECT_TRUE(fs::is_directory(dir)) << dir << " is missing";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == ".gitkeep" || entry.path().extension() == ".rs")
          << entry.path() << " is not a golden file (*.rs)";
    }
  }
}

// The file format itself: where the input ends, what the options line
// says, how errors are written.
TEST(GoldenFilesTest, SplitsInputAndExpectedOutput) {
  GoldenFile golden = split_golden(
      "// OPTIONS: --spans\ntrait A {}\n// ---- expanded ----\ntrait A {}\n");
  EXPECT_TRUE(golden.has_separator);
  EXPECT_EQ(golden.input, "// OPTIONS: --spans\ntrait A {}\n");
  EXPECT_EQ(golden.expected, "trait A {}\n");
  EXPECT_TRUE(golden_options(golden.input).options.spans);
  EXPECT_EQ(golden_options("// OPTIONS: --tokens\n").options.layout,
            Layout::Tokens);
  EXPECT_FALSE(golden_options("// OPTIONS: --bogus\n").error.empty());
  EXPECT_EQ(join_golden(golden, "x\n"),
            "// OPTIONS: --spans\ntrait A {}\n// ---- expanded ----\nx\n");

  GoldenFile plain = split_golden("trait A {}");
  EXPECT_FALSE(plain.has_separator);
  EXPECT_EQ(join_golden(plain, "y\n"),
            "trait A {}\n// ---- expanded ----\ny\n");

  ExpandResult failed;
  failed.errors = {{3, 1, "first"}, {5, 2, "two\nlines"}};
  EXPECT_EQ(golden_expected(failed),
            "// ERROR: 3:1: first\n// ERROR: 5:2: two\n//   lines\n");
  EXPECT_TRUE(expects_failure("testdata/expand/args/fail_sync.rs"));
  EXPECT_FALSE(expects_failure("testdata/fail_dir/ok.rs"));
}

}  // namespace
}  // namespace velkan::tools
