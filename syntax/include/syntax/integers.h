// size_t, ptrdiff_t and the fixed-width integer types, declared as the C
// library's <stddef.h> and <stdint.h> declare them, from the compiler's own
// names for them: the engine's headers need nothing else of the standard
// library's <cstddef> and <cstdint>, whose configuration headers every
// unity unit would parse. A source that includes those as well gets the
// very same types declared again, which is allowed; were a type to differ,
// that second declaration would not compile (engine_types_test.cpp checks
// them against the standard library's).
#pragma once

using size_t = decltype(sizeof 0);
using ptrdiff_t =
    decltype(static_cast<char*>(nullptr) - static_cast<char*>(nullptr));
// What the compiler's own <stddef.h> declares them as.
static_assert(__is_same(size_t, __SIZE_TYPE__) &&
              __is_same(ptrdiff_t, __PTRDIFF_TYPE__));

using int8_t = __INT8_TYPE__;
using int16_t = __INT16_TYPE__;
using int32_t = __INT32_TYPE__;
using int64_t = __INT64_TYPE__;
using uint8_t = __UINT8_TYPE__;
using uint16_t = __UINT16_TYPE__;
using uint32_t = __UINT32_TYPE__;
using uint64_t = __UINT64_TYPE__;
using intptr_t = __INTPTR_TYPE__;
using uintptr_t = __UINTPTR_TYPE__;
