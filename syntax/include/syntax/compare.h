// Entry-by-entry comparison of token streams: the round-trip check of tests
// and tools, where a printed tree must give back the very tokens it was
// parsed from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "syntax/token_stream.h"

namespace syntax {

// The index of the first entry of `printed` that differs from `expected`
// (kind, text, raw flag, character, spacing, delimiter, spans, group size),
// or of the first entry past the end of the shorter stream when one is a
// prefix of the other; nothing when the streams are the same.
[[nodiscard]] inline auto first_difference(TokenSlice expected,
                                           TokenSlice printed)
    -> std::optional<size_t> {
  size_t n = std::min(expected.size(), printed.size());
  for (size_t i = 0; i < n; ++i) {
    const Token& a = expected[i];
    const Token& b = printed[i];
    if (!a.same_as(b) || a.inner_size() != b.inner_size()) return i;
  }
  if (expected.size() != printed.size()) return n;
  return std::nullopt;
}

}  // namespace syntax
