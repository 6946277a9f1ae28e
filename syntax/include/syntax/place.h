// Constructing an object in storage that is already there (an arena's, a
// container's), without the standard library's <new> (whose configuration
// headers every unity unit would parse): `new (Place(), at) T(...)` is the
// standard placement form under a tag of the engine's own.
#pragma once

#include "syntax/integers.h"

namespace syntax {
struct Place {};
}  // namespace syntax

[[nodiscard]] inline auto operator new(size_t /*size*/, syntax::Place /*tag*/,
                                       void* at) noexcept -> void* {
  return at;
}
// What a constructor that throws would call; the storage stays the caller's.
inline void operator delete(void* /*at*/, syntax::Place /*tag*/,
                            void* /*at*/) noexcept {}
