// The attribute macro's engine entry: one call per annotated item.
#pragma once

#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace velkan {

// `args` is the stream between the attribute's delimiters (empty for
// `#[velkan]`), `item` the annotated item. Returns the rewritten item, or
// compile-error tokens alone. Texts of the result live in `arena`, in the
// inputs or in static storage. A broken invariant of the engine (check.h)
// comes back as the compile error "velkan: internal error: ..." at the call
// site: no InternalError leaves this function.
[[nodiscard]] auto velkan(syntax::TokenSlice args, syntax::TokenSlice item,
                          syntax::Arena& arena) -> syntax::TokenStream;

}  // namespace velkan
