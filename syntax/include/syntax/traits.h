// The few type traits the engine's templates test, from the compiler's own
// builtins, without the standard library's <type_traits> (which the
// engine's headers avoid: every unity unit would parse its few thousand
// lines again).
#pragma once

namespace syntax {

template <class T>
inline constexpr bool is_trivially_copyable_v = __is_trivially_copyable(T);

#if defined(__clang__)
template <class T>
inline constexpr bool is_trivially_destructible_v =
    __is_trivially_destructible(T);
#else
// GCC names this test after the destructor alone (for the complete,
// destructible types the engine asks about, the same answer).
template <class T>
inline constexpr bool is_trivially_destructible_v = __has_trivial_destructor(T);
#endif

template <class T, class U>
inline constexpr bool is_same_v = __is_same(T, U);

namespace detail {
template <class T>
struct RemoveCvref {
  using Type = T;
};
template <class T>
struct RemoveCvref<const T> : RemoveCvref<T> {};
template <class T>
struct RemoveCvref<volatile T> : RemoveCvref<T> {};
template <class T>
struct RemoveCvref<const volatile T> : RemoveCvref<T> {};
template <class T>
struct RemoveCvref<T&> : RemoveCvref<T> {};
template <class T>
struct RemoveCvref<T&&> : RemoveCvref<T> {};
}  // namespace detail

// T without references and without const or volatile.
template <class T>
using remove_cvref_t = typename detail::RemoveCvref<T>::Type;

}  // namespace syntax
