// Array: N elements in place, the engine's own so that its headers need not
// include the standard library's <array> (which every unity unit would
// parse). An aggregate: `Array<Token, 2> op{}` is two empty tokens.
#pragma once

#include "syntax/integers.h"

namespace syntax {

template <class T, size_t N>
struct Array {
  T elements[N];

  [[nodiscard]] constexpr auto operator[](size_t i) -> T& {
    return elements[i];
  }
  [[nodiscard]] constexpr auto operator[](size_t i) const -> const T& {
    return elements[i];
  }
  [[nodiscard]] static constexpr auto size() -> size_t { return N; }
  [[nodiscard]] constexpr auto data() -> T* { return elements; }
  [[nodiscard]] constexpr auto data() const -> const T* { return elements; }
  [[nodiscard]] constexpr auto begin() -> T* { return elements; }
  [[nodiscard]] constexpr auto end() -> T* { return elements + N; }
  [[nodiscard]] constexpr auto begin() const -> const T* { return elements; }
  [[nodiscard]] constexpr auto end() const -> const T* { return elements + N; }
};

}  // namespace syntax
