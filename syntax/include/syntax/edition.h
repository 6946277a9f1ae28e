// Rust editions: the lexer and the parser both follow the edition of the
// text they read (reserved prefixes and guarded strings, keywords).
#pragma once

#include "syntax/integers.h"
#include "syntax/optional.h"
#include "syntax/string_view.h"

namespace syntax {

enum class Edition : uint8_t { E2015, E2018, E2021, E2024 };

// The edition named by its year ("2021"), as Cargo.toml writes it.
[[nodiscard]] inline auto edition_from_year(StringView year)
    -> Optional<Edition> {
  if (year == "2015") return Edition::E2015;
  if (year == "2018") return Edition::E2018;
  if (year == "2021") return Edition::E2021;
  if (year == "2024") return Edition::E2024;
  return nullopt;
}

}  // namespace syntax
