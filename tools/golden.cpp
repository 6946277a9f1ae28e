/*
 * Splits a golden text into input and expected output, reads the options from its first line, and
 * renders an expansion result in the form stored after the separator. The input keeps its options
 * line, so golden_options works on what split_golden returns. join_golden reverses the split with
 * a new expected part.
 */
#include "golden.h"

namespace velkan::tools {

namespace {

constexpr std::string_view kOptionsPrefix = "// OPTIONS:";

}  // namespace

auto split_golden(std::string_view text) -> GoldenFile {
  GoldenFile golden;
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    size_t next =
        line_end == std::string_view::npos ? text.size() : line_end + 1;
    std::string_view line = text.substr(line_start, next - line_start);
    if (line.ends_with('\n')) line.remove_suffix(1);
    // Stripped for the comparison only: a CRLF separator matches too, while both parts keep their
    // bytes.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The first match wins; a later separator line belongs to the expected text.
    if (line == kGoldenSeparator) {
      golden.input = text.substr(0, line_start);
      golden.expected = text.substr(next);
      golden.has_separator = true;
      return golden;
    }
    line_start = next;
  }
  golden.input = text;
  return golden;
}

auto golden_options(std::string_view input) -> GoldenOptions {
  GoldenOptions result;
  // The prefix must be the very first bytes, else the defaults stand without an error.
  if (!input.starts_with(kOptionsPrefix)) return result;
  std::string_view line = input.substr(kOptionsPrefix.size());
  line = line.substr(0, line.find('\n'));
  size_t at = 0;
  while (at < line.size()) {
    size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view word = line.substr(start, end - start);
    if (word == "--spans") {
      result.options.spans = true;
    } else if (word == "--tokens") {
      result.options.layout = Layout::Tokens;
    } else {
      result.error = "unknown option in `// OPTIONS:`: " + std::string(word);
      return result;
    }
    at = end;
  }
  return result;
}

auto golden_expected(const ExpandResult& result) -> std::string {
  if (result.ok()) return result.text;
  std::string text;
  for (const Diagnostic& error : result.errors) {
    // A message of several lines stays within one comment line per line.
    std::string message = error.message;
    for (size_t at = message.find('\n'); at != std::string::npos;
         at = message.find('\n', at)) {
      message.replace(at, 1, "\n//   ");
      // Steps over the six characters just inserted, whose newline would otherwise be found again
      // forever.
      at += 6;
    }
    text += "// ERROR: " + format({error.line, error.column, message}) + "\n";
  }
  return text;
}

auto join_golden(const GoldenFile& golden, std::string_view expected)
    -> std::string {
  std::string text = golden.input;
  // The separator is recognised only as a whole line, so unterminated input gets a newline first.
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  text += kGoldenSeparator;
  text += '\n';
  text += expected;
  return text;
}

auto expects_failure(std::string_view file_name) -> bool {
  size_t slash = file_name.find_last_of('/');
  // Only the last path component counts: `fail_a/b.rs` gives false.
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  return file_name.starts_with("fail_");
}

}  // namespace velkan::tools
