// The few algorithms the engine needs, without the standard library's
// <algorithm> (which the engine's headers avoid: every unity unit would
// parse it).
#pragma once

namespace syntax {

template <class T>
[[nodiscard]] constexpr auto min(const T& a, const T& b) -> const T& {
  return b < a ? b : a;
}
template <class T>
[[nodiscard]] constexpr auto max(const T& a, const T& b) -> const T& {
  return a < b ? b : a;
}

// The first element of the range [first, last), sorted by `less`, that
// `value` is less than.
template <class It, class T, class Less>
[[nodiscard]] constexpr auto upper_bound(It first, It last, const T& value,
                                         Less less) -> It {
  auto count = last - first;
  while (count > 0) {
    auto half = count / 2;
    It middle = first + half;
    if (!less(value, *middle)) {
      first = middle + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}
template <class It, class T>
[[nodiscard]] constexpr auto upper_bound(It first, It last, const T& value)
    -> It {
  return syntax::upper_bound(first, last, value,
                             [](const T& a, const auto& b) { return a < b; });
}

}  // namespace syntax
