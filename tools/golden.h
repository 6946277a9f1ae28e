// Golden files of the expansion (testdata/expand/<module>/*.rs): the input
// source, a separator line, and the expected output in the form
// velkan-expand prints it.
//
//   // OPTIONS: --spans          (optional first line: --spans, --tokens)
//   #[velkan]
//   trait Animal { ... }
//   // ---- expanded ----
//   <expected output>
//
// A file whose expansion fails (named fail_*.rs) holds one
// `// ERROR: line:col: message` line per error after the separator. Line
// numbers count from the top of the golden file, so they are the lines of
// the input as it stands in the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "expand_file.h"

namespace velkan::tools {

inline constexpr std::string_view kGoldenSeparator = "// ---- expanded ----";

struct GoldenFile {
  std::string input;     // everything before the separator line
  std::string expected;  // everything after it
  bool has_separator = false;
};

[[nodiscard]] auto split_golden(std::string_view text) -> GoldenFile;

// The options of the file's `// OPTIONS:` line, or a message naming what is
// not understood there.
struct GoldenOptions {
  ExpandOptions options;
  std::string error;
};
[[nodiscard]] auto golden_options(std::string_view input) -> GoldenOptions;

// The expected part for a result: the expanded text, or the error lines.
[[nodiscard]] auto golden_expected(const ExpandResult& result) -> std::string;

// The file with its expected part replaced (a separator is added to a file
// that has none).
[[nodiscard]] auto join_golden(const GoldenFile& golden,
                               std::string_view expected) -> std::string;

// Whether the file's name says it expects an error.
[[nodiscard]] auto expects_failure(std::string_view file_name) -> bool;

}  // namespace velkan::tools
