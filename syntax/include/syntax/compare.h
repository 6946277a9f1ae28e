// Entry-by-entry comparison of token streams: the round-trip check of tests
// and tools, where a printed tree must give back the very tokens it was
// parsed from.
#pragma once

#include "syntax/algorithm.h"
#include "syntax/integers.h"
#include "syntax/optional.h"
#include "syntax/token_stream.h"

namespace syntax {

// The index of the first entry of `printed` that differs from `expected`
// (kind, text, raw flag, character, spacing, delimiter, spans), or of the
// first entry past the end of the shorter stream when one is a prefix of
// the other, or else of the first group whose size differs; nothing when
// the streams are the same. A group that holds a wrong token is reported at
// that token rather than at its open delimiter.
[[nodiscard]] inline auto first_difference(TokenSlice expected,
                                           TokenSlice printed)
    -> Optional<size_t> {
  size_t n = min(expected.size(), printed.size());
  Optional<size_t> group_size_differs;
  for (size_t i = 0; i < n; ++i) {
    const Token& a = expected[i];
    const Token& b = printed[i];
    if (!a.same_as(b)) return i;
    if (a.inner_size() != b.inner_size() && !group_size_differs) {
      group_size_differs = i;
    }
  }
  if (expected.size() != printed.size()) return n;
  return group_size_differs;
}

}  // namespace syntax
