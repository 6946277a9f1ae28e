// Optional: a value or nothing, the engine's own so that its headers need
// not include the standard library's <optional> (which every unity unit
// would parse). Trivially copyable and destructible when T is, so nodes
// that hold one stay trivial (see arena.h).
#pragma once

#include "syntax/move.h"
#include "syntax/place.h"
#include "syntax/traits.h"

namespace syntax {

// The empty value: `return nullopt;`, `x = nullopt`, `x == nullopt`.
struct NullOpt {
  constexpr explicit NullOpt(int /*unused*/) {}
};
inline constexpr NullOpt nullopt{0};

namespace detail {
// The value and its flag. For a trivially copyable T every special member
// is the implicit, trivial one; otherwise they are written out here (as a
// specialisation: clang before 16 cannot select special members by
// constraint).
template <class T, bool = is_trivially_copyable_v<T>>
struct OptionalStorage {
  struct Empty {};
  constexpr OptionalStorage() : empty() {}
  template <class... Args>
  constexpr explicit OptionalStorage(int /*in_place*/, Args&&... args)
      : stored(syntax::forward<Args>(args)...), has(true) {}

  constexpr void destroy() { has = false; }

  union {
    Empty empty;
    T stored;
  };
  bool has = false;
};

template <class T>
struct OptionalStorage<T, false> {
  struct Empty {};
  constexpr OptionalStorage() : empty() {}
  template <class... Args>
  constexpr explicit OptionalStorage(int /*in_place*/, Args&&... args)
      : stored(syntax::forward<Args>(args)...), has(true) {}
  OptionalStorage(const OptionalStorage& other) : empty() {
    if (other.has) construct(other.stored);
  }
  OptionalStorage(OptionalStorage&& other) noexcept : empty() {
    if (other.has) construct(syntax::move(other.stored));
  }
  auto operator=(const OptionalStorage& other) -> OptionalStorage& {
    if (this != &other) assign_from(other.has, other.stored);
    return *this;
  }
  auto operator=(OptionalStorage&& other) noexcept -> OptionalStorage& {
    if (this != &other) assign_from(other.has, syntax::move(other.stored));
    return *this;
  }
  ~OptionalStorage() { destroy(); }

  template <class... Args>
  void construct(Args&&... args) {
    ::new (Place(), static_cast<void*>(&stored))
        T(syntax::forward<Args>(args)...);
    has = true;
  }
  template <class U>
  void assign_from(bool other_has, U&& other_value) {
    if (!other_has) {
      destroy();
    } else if (has) {
      stored = syntax::forward<U>(other_value);
    } else {
      construct(syntax::forward<U>(other_value));
    }
  }
  void destroy() {
    if (has) stored.~T();
    has = false;
  }

  union {
    Empty empty;
    T stored;
  };
  bool has = false;
};
}  // namespace detail

template <class T>
class Optional : private detail::OptionalStorage<T> {
  using Storage = detail::OptionalStorage<T>;

 public:
  constexpr Optional() = default;
  constexpr Optional(NullOpt /*unused*/) {}                           // NOLINT
  constexpr Optional(const T& value) : Storage(0, value) {}           // NOLINT
  constexpr Optional(T&& value) : Storage(0, syntax::move(value)) {}  // NOLINT

  constexpr auto operator=(NullOpt /*unused*/) -> Optional& {
    reset();
    return *this;
  }

  [[nodiscard]] constexpr auto has_value() const -> bool { return this->has; }
  constexpr explicit operator bool() const { return this->has; }
  [[nodiscard]] constexpr auto operator*() -> T& { return this->stored; }
  [[nodiscard]] constexpr auto operator*() const -> const T& {
    return this->stored;
  }
  [[nodiscard]] constexpr auto operator->() -> T* { return &this->stored; }
  [[nodiscard]] constexpr auto operator->() const -> const T* {
    return &this->stored;
  }
  [[nodiscard]] constexpr auto value() -> T& { return this->stored; }
  [[nodiscard]] constexpr auto value() const -> const T& {
    return this->stored;
  }
  [[nodiscard]] constexpr auto value_or(const T& otherwise) const -> T {
    return this->has ? this->stored : otherwise;
  }

  template <class... Args>
  constexpr auto emplace(Args&&... args) -> T& {
    reset();
    ::new (Place(), static_cast<void*>(&this->stored))
        T(syntax::forward<Args>(args)...);
    this->has = true;
    return this->stored;
  }
  constexpr void reset() { this->destroy(); }

  [[nodiscard]] friend constexpr auto operator==(const Optional& a,
                                                 NullOpt /*unused*/) -> bool {
    return !a.has;
  }
  [[nodiscard]] friend constexpr auto operator==(const Optional& a,
                                                 const Optional& b) -> bool {
    if (a.has != b.has) return false;
    return !a.has || a.stored == b.stored;
  }
  template <class U>
  requires(!is_same_v<U, Optional> && !is_same_v<U, NullOpt>)
      [[nodiscard]] friend constexpr auto
      operator==(const Optional& a, const U& b) -> bool {
    return a.has && a.stored == b;
  }
};

}  // namespace syntax
