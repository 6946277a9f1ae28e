// Slice: a non-owning view of contiguous elements (a pointer and a count),
// the engine's own so that its headers need not include the standard
// library's <span> (which every unity unit would parse).
#pragma once

#include "syntax/integers.h"

namespace syntax {

template <class T>
class Slice {
 public:
  constexpr Slice() = default;
  constexpr Slice(T* data, size_t size) : data_(data), size_(size) {}
  constexpr Slice(T* begin, T* end)
      : data_(begin), size_(static_cast<size_t>(end - begin)) {}
  template <size_t N>
  constexpr Slice(T (&elements)[N])  // NOLINT: arrays convert
      : data_(elements), size_(N) {}
  // A slice of `const T` from one of `T`.
  template <class U>
  requires requires(U* p) { static_cast<T*>(p); }
  constexpr Slice(Slice<U> other)  // NOLINT: slices convert
      : data_(other.data()), size_(other.size()) {}
  // Any contiguous container with data() and size(): the engine's vectors,
  // and the standard library's where tests and tools use them. A slice of
  // a temporary lasts as long as the temporary (an argument's full call).
  template <class Container>
  requires requires(Container&& c) {
    {c.data() + c.size()};
    static_cast<T*>(c.data());
  }
  constexpr Slice(Container&& container)  // NOLINT: containers convert
      : data_(container.data()), size_(container.size()) {}

  [[nodiscard]] constexpr auto data() const -> T* { return data_; }
  [[nodiscard]] constexpr auto size() const -> size_t { return size_; }
  [[nodiscard]] constexpr auto empty() const -> bool { return size_ == 0; }
  [[nodiscard]] constexpr auto begin() const -> T* { return data_; }
  [[nodiscard]] constexpr auto end() const -> T* { return data_ + size_; }
  [[nodiscard]] constexpr auto operator[](size_t i) const -> T& {
    return data_[i];
  }
  [[nodiscard]] constexpr auto front() const -> T& { return data_[0]; }
  [[nodiscard]] constexpr auto back() const -> T& { return data_[size_ - 1]; }

  // The `count` elements from `start`, or all from `start` to the end.
  [[nodiscard]] constexpr auto subspan(size_t start) const -> Slice {
    return {data_ + start, size_ - start};
  }
  [[nodiscard]] constexpr auto subspan(size_t start, size_t count) const
      -> Slice {
    return {data_ + start, count};
  }
  [[nodiscard]] constexpr auto first(size_t count) const -> Slice {
    return {data_, count};
  }
  [[nodiscard]] constexpr auto last(size_t count) const -> Slice {
    return {data_ + size_ - count, count};
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace syntax
