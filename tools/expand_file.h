// Source text to expanded text: what velkan-expand prints and what the golden
// files under testdata/expand hold.
//
// The file is lexed and parsed; every trait definition and impl block that
// carries `#[velkan]` or `#[velkan(...)]` (path `velkan` or `velkan::velkan`,
// at the top level or inside inline `mod` bodies) goes through the engine as
// the compiler would call it, and the whole file is printed with those items
// replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkan::tools {

// A message at a 1-based line and column (in characters) of the file.
struct Diagnostic {
  uint32_t line = 0;
  uint32_t column = 0;
  std::string message;
};

// "line:col: message".
[[nodiscard]] auto format(const Diagnostic& diagnostic) -> std::string;

enum class Layout : uint8_t {
  Pretty,  // readable Rust (pretty.h)
  Tokens,  // the compiler notation of syntax::to_string, on one line
};

struct ExpandOptions {
  Layout layout = Layout::Pretty;
  // Each token annotated with its span: `line:col`, `call-site`,
  // `mixed-site`, or `mixed@line:col` for mixed-site hygiene.
  bool spans = false;
};

struct ExpandResult {
  // The expanded file, ending in a newline (when ok()).
  std::string text;
  // The expanded file in the compiler notation without span labels, to
  // check that `text` lexes back to the same tokens (when ok()).
  std::string notation;
  // Lexer and parser errors of the input, or the compile errors the engine
  // returned for annotated items, in source order.
  std::vector<Diagnostic> errors;

  [[nodiscard]] auto ok() const -> bool { return errors.empty(); }
};

[[nodiscard]] auto expand_file(std::string_view source,
                               const ExpandOptions& options = {})
    -> ExpandResult;

// Lexing and parsing a file again: the first error, or the file's tokens in
// the compiler notation.
struct Reparse {
  std::optional<Diagnostic> error;
  std::string notation;
};

[[nodiscard]] auto reparse(std::string_view text) -> Reparse;

}  // namespace velkan::tools
