// A vector of trivially copyable elements that keeps its first N elements in
// place and the rest in an Arena. Most lists of a syntax tree (path
// segments, generic arguments, bounds, call arguments) hold one element, so
// they cost no allocation at all; the longer ones take arena memory, which
// is released with the tree. The vector therefore has a trivial destructor,
// and so has every node that holds one: an arena of nodes frees its chunks
// and runs no code per node.
//
// Operations that may grow the vector take the arena to grow into, as the
// nodes themselves are made in it. Copies are explicit (`assign`), because a
// copy needs an arena too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "syntax/arena.h"
#include "syntax/slice.h"

namespace syntax {

namespace detail {
// The in-place elements; none when N is 0.
template <class T, size_t N>
struct InlineElements {
  alignas(T) std::byte bytes[N * sizeof(T)];
  [[nodiscard]] auto data() -> T* {
    return std::launder(reinterpret_cast<T*>(bytes));
  }
  [[nodiscard]] auto data() const -> const T* {
    return std::launder(reinterpret_cast<const T*>(bytes));
  }
};
template <class T>
struct InlineElements<T, 0> {
  [[nodiscard]] auto data() const -> T* { return nullptr; }
};
}  // namespace detail

template <class T, size_t N>
class SmallVector {
  static_assert(std::is_trivially_copyable_v<T>,
                "elements are moved with memcpy");

 public:
  SmallVector() = default;
  SmallVector(const SmallVector&) = delete;
  auto operator=(const SmallVector&) -> SmallVector& = delete;
  // A new vector is already what an empty one in place moves to.
  SmallVector(SmallVector&& other) noexcept {
    if (other.size_ != 0 || !other.in_place()) take(other);
  }
  auto operator=(SmallVector&& other) noexcept -> SmallVector& {
    if (this != &other) take(other);
    return *this;
  }
  ~SmallVector() = default;

  [[nodiscard]] auto begin() -> T* { return data_; }
  [[nodiscard]] auto end() -> T* { return data_ + size_; }
  [[nodiscard]] auto begin() const -> const T* { return data_; }
  [[nodiscard]] auto end() const -> const T* { return data_ + size_; }
  [[nodiscard]] auto data() -> T* { return data_; }
  [[nodiscard]] auto data() const -> const T* { return data_; }
  [[nodiscard]] auto size() const -> size_t { return size_; }
  [[nodiscard]] auto empty() const -> bool { return size_ == 0; }
  [[nodiscard]] auto operator[](size_t i) -> T& { return data_[i]; }
  [[nodiscard]] auto operator[](size_t i) const -> const T& { return data_[i]; }
  [[nodiscard]] auto front() -> T& { return data_[0]; }
  [[nodiscard]] auto back() -> T& { return data_[size_ - 1]; }
  [[nodiscard]] auto back() const -> const T& { return data_[size_ - 1]; }

  void push_back(Arena& arena, const T& value) {
    if (size_ == capacity_) {
      T copy = value;  // `value` may live in this vector
      grow(arena, size_ + 1);
      data_[size_++] = copy;
      return;
    }
    data_[size_++] = value;
  }
  // Inserts `value` before `position`, which points into this vector.
  void insert(Arena& arena, const T* position, const T& value) {
    size_t at = static_cast<size_t>(position - data_);
    T copy = value;  // `value` may live in this vector
    if (size_ == capacity_) grow(arena, size_ + 1);
    std::memmove(static_cast<void*>(data_ + at + 1), data_ + at,
                 (size_ - at) * sizeof(T));
    data_[at] = copy;
    ++size_;
  }
  // Inserts `values`, which must not lie in this vector, before `position`.
  void insert(Arena& arena, const T* position, Slice<const T> values) {
    size_t at = static_cast<size_t>(position - data_);
    size_t count = values.size();
    if (count == 0) return;
    if (size_ + count > capacity_) grow(arena, size_ + count);
    std::memmove(static_cast<void*>(data_ + at + count), data_ + at,
                 (size_ - at) * sizeof(T));
    std::memcpy(static_cast<void*>(data_ + at), values.data(),
                count * sizeof(T));
    size_ += static_cast<uint32_t>(count);
  }
  // Replaces the elements by `values`, which must not lie in this vector.
  void assign(Arena& arena, Slice<const T> values) {
    size_ = 0;
    insert(arena, data_, values);
  }
  // Appends `values`, which must not lie in this vector.
  void append(Arena& arena, Slice<const T> values) {
    insert(arena, end(), values);
  }
  void reserve(Arena& arena, size_t count) {
    if (count > capacity_) grow(arena, count);
  }
  // Removes the element at `position`, which points into this vector.
  void erase(const T* position) {
    size_t at = static_cast<size_t>(position - data_);
    std::memmove(static_cast<void*>(data_ + at), data_ + at + 1,
                 (size_ - at - 1) * sizeof(T));
    --size_;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }

  // Where the element pointer and the count lie in the vector: the tree's
  // field table (node_table.h) reads lists of any element type through them.
  static constexpr auto data_offset() -> size_t {
    return __builtin_offsetof(SmallVector, data_);
  }
  static constexpr auto size_offset() -> size_t {
    return __builtin_offsetof(SmallVector, size_);
  }

 private:
  [[nodiscard]] auto in_place() const -> bool {
    return data_ == inline_.data();
  }
  // Moves the elements to arena storage for at least `needed` of them. The
  // storage left behind belongs to the arena and goes with it.
  void grow(Arena& arena, size_t needed) {
    size_t capacity = capacity_ * 2 > needed ? capacity_ * 2 : needed;
    if (capacity < 4) capacity = 4;
    auto* data =
        static_cast<T*>(arena.allocate(capacity * sizeof(T), alignof(T)));
    if (size_ > 0) {
      std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
    }
    data_ = data;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  // Takes `other`'s elements, leaving it empty. Out of line: attributes
  // travel by value through the parser, and each inline copy of this
  // compiled the in-place case's copy again.
  [[gnu::noinline]] void take(SmallVector& other) {
    if (other.in_place()) {
      data_ = inline_.data();
      capacity_ = N;
      if constexpr (N > 0) {  // without inline storage, in place is empty
        std::memcpy(static_cast<void*>(data_), other.data_,
                    other.size_ * sizeof(T));
      }
    } else {
      data_ = other.data_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_.data();
      other.capacity_ = N;
    }
    size_ = other.size_;
    other.size_ = 0;
  }

  detail::InlineElements<T, N> inline_;
  T* data_ = inline_.data();
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

}  // namespace syntax
