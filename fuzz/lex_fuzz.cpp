// Arbitrary bytes through the lexer: it never crashes, and a text that lexes
// prints (to_string) to a text that lexes to the same tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "syntax/lexer.h"

namespace {

auto same_tokens(syntax::TokenSlice a, syntax::TokenSlice b) -> bool {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind() != b[i].kind() || a[i].text() != b[i].text() ||
        a[i].ch() != b[i].ch() || a[i].spacing() != b[i].spacing() ||
        a[i].is_raw() != b[i].is_raw() ||
        a[i].delimiter() != b[i].delimiter() ||
        a[i].inner_size() != b[i].inner_size()) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map;
  syntax::Arena arena;
  syntax::LexResult first = syntax::lex(source, map, arena);
  if (!first.ok()) return 0;
  std::string printed = syntax::to_string(first.stream());
  // The printed text carries no file header: lex it as a fragment.
  syntax::LexResult second = syntax::lex_at(printed, syntax::Span(), arena);
  if (!second.ok() ||
      !same_tokens(first.stream().entries(), second.stream().entries())) {
    std::abort();
  }
  return 0;
}
