// Unicode character classes the lexer needs (tables in unicode_tables.cpp).
#pragma once

#include "syntax/algorithm.h"
#include "syntax/integers.h"
#include "syntax/slice.h"

namespace syntax::unicode {

// Both ends belong to the range. A table must be sorted with no overlaps, because in_table()
// searches it by halving.
struct CodePointRange {
  uint32_t first;
  uint32_t last;
};
using CodePointTable = Slice<const CodePointRange>;

[[nodiscard]] auto xid_start_table() -> CodePointTable;
[[nodiscard]] auto xid_continue_table() -> CodePointTable;
[[nodiscard]] auto not_printable_table() -> CodePointTable;
[[nodiscard]] auto grapheme_extend_table() -> CodePointTable;

[[nodiscard]] inline auto in_table(CodePointTable table, uint32_t cp) -> bool {
  // Finds the first range that starts after `cp`, so the one before it is the sole candidate. For
  // ranges 10-20 and 30-40, 25 is checked against 20 and fails, while 5 has no range before it.
  auto it = upper_bound(
      table.begin(), table.end(), cp,
      [](uint32_t value, const CodePointRange& r) { return value < r.first; });
  return it != table.begin() && cp <= (it - 1)->last;
}

// Rust's identifier classes: XID_Start plus `_`, and XID_Continue.
[[nodiscard]] inline auto is_ident_start(uint32_t cp) -> bool {
  // ASCII is decided without a table search.
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
  }
  return in_table(xid_start_table(), cp);
}
[[nodiscard]] inline auto is_ident_continue(uint32_t cp) -> bool {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
           (cp >= '0' && cp <= '9') || cp == '_';
  }
  return in_table(xid_continue_table(), cp);
}
// Characters char::escape_debug leaves as they are.
[[nodiscard]] inline auto is_printable(uint32_t cp) -> bool {
  // The table lists the exceptions, so a code point in none of its ranges counts as printable.
  return !in_table(not_printable_table(), cp);
}
[[nodiscard]] inline auto is_grapheme_extend(uint32_t cp) -> bool {
  // Unicode has no Grapheme_Extend character below U+0300, so the search is skipped there.
  return cp >= 0x300 && in_table(grapheme_extend_table(), cp);
}

}  // namespace syntax::unicode
