// Moving and forwarding values, without the standard library's <utility>
// (which the engine's headers avoid: every unity unit would parse it).
#pragma once

namespace syntax {

namespace detail {
template <class T>
struct RemoveReference {
  using Type = T;
};
template <class T>
struct RemoveReference<T&> {
  using Type = T;
};
template <class T>
struct RemoveReference<T&&> {
  using Type = T;
};
}  // namespace detail

template <class T>
[[nodiscard]] constexpr auto move(T&& value) noexcept ->
    typename detail::RemoveReference<T>::Type&& {
  return static_cast<typename detail::RemoveReference<T>::Type&&>(value);
}

template <class T>
[[nodiscard]] constexpr auto forward(
    typename detail::RemoveReference<T>::Type& value) noexcept -> T&& {
  return static_cast<T&&>(value);
}
template <class T>
[[nodiscard]] constexpr auto forward(
    typename detail::RemoveReference<T>::Type&& value) noexcept -> T&& {
  return static_cast<T&&>(value);
}

// A value of type T for unevaluated operands (decltype), never defined.
template <class T>
auto declval() noexcept -> T&&;

}  // namespace syntax
