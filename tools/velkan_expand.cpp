// velkan-expand: prints a Rust file with every item that carries
// `#[velkan]` or `#[velkan(?Send)]` replaced by the macro's expansion.
//
//   velkan-expand [--spans] [--tokens] FILE.rs
//   velkan-expand --update-golden FILE.rs
//
// --spans annotates each token with its span as a comment (`line:col`,
// `call-site`, `mixed-site`, `mixed@line:col`); --tokens prints the
// compiler's token notation instead of laid-out Rust. A compile error of
// the macro is printed as `FILE:line:col: error: message` (exit status 1).
// --update-golden rewrites the expected part of a golden file (options
// from its `// OPTIONS:` line), adding a separator to a file without one.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "expand_file.h"
#include "golden.h"
#include "read_file.h"

namespace {

using velkan::tools::ExpandOptions;
using velkan::tools::Layout;

constexpr std::string_view kUsage =
    "usage: velkan-expand [--spans] [--tokens] FILE.rs\n"
    "       velkan-expand --update-golden FILE.rs\n"
    "\n"
    "  --spans          annotate each token with its span\n"
    "  --tokens         print the token notation instead of laid-out Rust\n"
    "  --update-golden  rewrite the expected part of a golden file\n"
    "  FILE.rs          the file to expand, or - for standard input\n";

// The file at `path`, or standard input for "-".
auto read_input(const std::string& path, std::string& text) -> bool {
  if (path == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    text = buffer.str();
    return !std::cin.bad();
  }
  return velkan::tools::read_file(path, text);
}

auto report_errors(const std::string& path,
                   const velkan::tools::ExpandResult& result) -> int {
  for (const auto& error : result.errors) {
    std::cerr << path << ":" << error.line << ":" << error.column
              << ": error: " << error.message << "\n";
  }
  return 1;
}

auto update_golden(const std::string& path, const std::string& text) -> int {
  velkan::tools::GoldenFile golden = velkan::tools::split_golden(text);
  velkan::tools::GoldenOptions options =
      velkan::tools::golden_options(golden.input);
  if (!options.error.empty()) {
    std::cerr << path << ":1:1: error: " << options.error << "\n";
    return 1;
  }
  velkan::tools::ExpandResult result =
      velkan::tools::expand_file(golden.input, options.options);
  if (result.ok() == velkan::tools::expects_failure(path)) {
    std::cerr << "velkan-expand: warning: " << path
              << (result.ok() ? " expands without error but is named fail_*"
                              : " fails but is not named fail_*")
              << "\n";
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << velkan::tools::join_golden(golden,
                                    velkan::tools::golden_expected(result));
  if (!out) {
    std::cerr << "velkan-expand: cannot write '" << path
              << "': " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

auto main(int argc, char** argv) -> int {
  ExpandOptions options;
  bool update = false;
  std::optional<std::string> path;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--spans") {
      options.spans = true;
    } else if (arg == "--tokens") {
      options.layout = Layout::Tokens;
    } else if (arg == "--update-golden") {
      update = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg.starts_with("-") && arg != "-") {
      std::cerr << "velkan-expand: unknown option '" << arg << "'\n" << kUsage;
      return 2;
    } else if (path) {
      std::cerr << "velkan-expand: more than one file given ('" << *path
                << "', '" << arg << "')\n"
                << kUsage;
      return 2;
    } else {
      path = std::string(arg);
    }
  }
  if (!path) {
    std::cerr << "velkan-expand: no input file\n" << kUsage;
    return 2;
  }
  if (update && (options.spans || options.layout != Layout::Pretty)) {
    std::cerr << "velkan-expand: --update-golden takes its options from the "
                 "file's `// OPTIONS:` line\n";
    return 2;
  }
  if (update && *path == "-") {
    std::cerr
        << "velkan-expand: --update-golden needs a file, not standard input\n";
    return 2;
  }

  std::string text;
  if (!read_input(*path, text)) {
    std::cerr << "velkan-expand: cannot read '" << *path
              << "': " << std::strerror(errno) << "\n";
    return 1;
  }
  if (update) return update_golden(*path, text);

  velkan::tools::ExpandResult result =
      velkan::tools::expand_file(text, options);
  if (!result.ok()) return report_errors(*path, result);
  std::cout << result.text;
  return 0;
}
