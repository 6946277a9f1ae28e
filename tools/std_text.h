// The engine's text types beside the standard library's, for tests, tools
// and benchmarks (the engine itself does not include the standard library's
// string headers): streaming, GoogleTest printing, and conversions.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "syntax/string.h"
#include "syntax/string_view.h"

namespace syntax {

inline auto operator<<(std::ostream& out, StringView text) -> std::ostream& {
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
inline auto operator<<(std::ostream& out, const String& text) -> std::ostream& {
  return out << text.view();
}

// GoogleTest prints values through these rather than as character lists.
inline void PrintTo(StringView text, std::ostream* out) {
  *out << '"' << text << '"';
}
inline void PrintTo(const String& text, std::ostream* out) {
  PrintTo(text.view(), out);
}

[[nodiscard]] inline auto std_string(StringView text) -> std::string {
  return {text.data(), text.size()};
}
[[nodiscard]] inline auto std_view(StringView text) -> std::string_view {
  return {text.data(), text.size()};
}

}  // namespace syntax
