// Rust editions: the lexer and the parser both follow the edition of the
// text they read (reserved prefixes and guarded strings, keywords).
#pragma once

#include <cstdint>

namespace syntax {

enum class Edition : uint8_t { E2015, E2018, E2021, E2024 };

}  // namespace syntax
