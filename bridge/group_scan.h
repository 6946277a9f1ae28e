// Which groups of a method body the engine needs to see inside, read from
// the body's text as the compiler prints it, so that the proc-macro layer
// walks only those through the compiler and hands the others over opaque.
#pragma once

#include "abi.h"
#include "syntax/string_view.h"

namespace velkan::bridge {

// Writes one word per delimited group of `text` (see velkan_scan_groups in
// abi.h) into `groups`, up to `capacity` of them, and the number of flat
// entries of the first group, walked into, into `entries`. Returns how many
// groups the text holds, or VELKAN_SCAN_FAILED.
[[nodiscard]] auto scan_groups(syntax::StringView text, uint32_t* groups,
                               size_t capacity, size_t& entries) -> size_t;

}  // namespace velkan::bridge
