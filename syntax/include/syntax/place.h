// Constructing an object in storage that is already there (an arena's, a
// container's), without the standard library's <new> (whose configuration
// headers every unity unit would parse): `::new (Place(), at) T(...)` is the
// standard placement form under a tag of the engine's own. Written `::new`,
// so that a type with an operator new of its own still gets this one.
#pragma once

#include "syntax/integers.h"

namespace syntax {
struct Place {};
}  // namespace syntax

// Not noexcept, unlike the standard placement form: a new-expression must
// test what a non-throwing allocation function returns for null before it
// constructs, and only the standard form is exempt. This one never fails.
[[nodiscard]] inline auto operator new(size_t /*size*/, syntax::Place /*tag*/,
                                       void* at) -> void* {
  return at;
}
// What a constructor that throws would call; the storage stays the caller's.
inline void operator delete(void* /*at*/, syntax::Place /*tag*/,
                            void* /*at*/) noexcept {}
