// Calls the engine entry the way the proc-macro layer does: arguments and
// item in one input buffer, every token's origin its position there. Tools
// and fuzz targets use it so that reuse of input tokens is exercised as in
// the compiler.
#pragma once

#include <cstdint>

#include "lib.h"
#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace velkan::tools {

// Token texts point into the caller's source or the arena, never into the
// input buffer, so the output outlives it.
[[nodiscard]] inline auto call_engine_as_host(syntax::TokenSlice args,
                                              syntax::TokenSlice item,
                                              syntax::Arena& arena)
    -> syntax::TokenStream {
  syntax::TokenStream input;
  input.append(args);
  size_t args_size = input.size();
  input.append(item);
  auto entries = input.mutable_entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].set_origin(static_cast<uint32_t>(i));
  }
  syntax::TokenSlice all = input.entries();
  return velkan::velkan(all.first(args_size), all.subspan(args_size), arena);
}

}  // namespace velkan::tools
