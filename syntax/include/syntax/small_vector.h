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
//
// Only the common cases are inline (an append with room, indexing); growing,
// inserting, erasing and moving are done once, out of line, on bytes
// (small_vector.cpp), with the element size the template passes: every
// source that fills lists of a dozen element types compiles none of that
// per type and per call site.
#pragma once

#include "syntax/arena.h"
#include "syntax/integers.h"
#include "syntax/slice.h"
#include "syntax/traits.h"

namespace syntax {

namespace detail {
// The in-place elements; none when N is 0.
template <class T, size_t N>
struct InlineElements {
  alignas(T) unsigned char bytes[N * sizeof(T)];
  [[nodiscard]] auto data() -> T* {
    return __builtin_launder(reinterpret_cast<T*>(bytes));
  }
  [[nodiscard]] auto data() const -> const T* {
    return __builtin_launder(reinterpret_cast<const T*>(bytes));
  }
};
template <class T>
struct InlineElements<T, 0> {
  [[nodiscard]] auto data() const -> T* { return nullptr; }
};

// What a SmallVector is without its element type: where the elements are,
// how many there are and how many fit there.
struct SmallVectorHeader {
  void* data;
  uint32_t size;
  uint32_t capacity;
};

// The size and alignment of an element, for the operations on bytes.
struct ElementLayout {
  uint32_t size;
  uint32_t align;
};

// Moves the elements to arena storage for at least `needed` of them. The
// storage left behind (in place or in the arena) is not touched, so an
// element read from it stays valid.
void small_vector_grow(Arena& arena, SmallVectorHeader& vector, size_t needed,
                       ElementLayout layout);
// Inserts `count` elements from `values`, which must not lie in the vector,
// before position `at`.
void small_vector_insert(Arena& arena, SmallVectorHeader& vector, size_t at,
                         const void* values, size_t count,
                         ElementLayout layout);
// Removes the element at position `at`.
void small_vector_erase(SmallVectorHeader& vector, size_t at,
                        ElementLayout layout);
// Takes `from`'s elements, leaving it empty; `to_place` and `from_place` are
// the in-place storage of each, which holds `in_place` elements.
void small_vector_take(SmallVectorHeader& to, void* to_place,
                       SmallVectorHeader& from, void* from_place,
                       uint32_t in_place, ElementLayout layout);
}  // namespace detail

template <class T, size_t N>
class SmallVector {
  static_assert(is_trivially_copyable_v<T>, "elements are moved with memcpy");
  static constexpr detail::ElementLayout kLayout = {sizeof(T), alignof(T)};

 public:
  SmallVector() = default;
  SmallVector(const SmallVector&) = delete;
  auto operator=(const SmallVector&) -> SmallVector& = delete;
  // A new vector is already what an empty one in place moves to.
  SmallVector(SmallVector&& other) noexcept {
    if (other.header_.size != 0 || !other.in_place()) take(other);
  }
  auto operator=(SmallVector&& other) noexcept -> SmallVector& {
    if (this != &other) take(other);
    return *this;
  }
  ~SmallVector() = default;

  [[nodiscard]] auto begin() -> T* { return data(); }
  [[nodiscard]] auto end() -> T* { return data() + header_.size; }
  [[nodiscard]] auto begin() const -> const T* { return data(); }
  [[nodiscard]] auto end() const -> const T* { return data() + header_.size; }
  [[nodiscard]] auto data() -> T* { return static_cast<T*>(header_.data); }
  [[nodiscard]] auto data() const -> const T* {
    return static_cast<const T*>(header_.data);
  }
  [[nodiscard]] auto size() const -> size_t { return header_.size; }
  [[nodiscard]] auto empty() const -> bool { return header_.size == 0; }
  [[nodiscard]] auto operator[](size_t i) -> T& { return data()[i]; }
  [[nodiscard]] auto operator[](size_t i) const -> const T& {
    return data()[i];
  }
  [[nodiscard]] auto front() -> T& { return data()[0]; }
  [[nodiscard]] auto back() -> T& { return data()[header_.size - 1]; }
  [[nodiscard]] auto back() const -> const T& {
    return data()[header_.size - 1];
  }

  void push_back(Arena& arena, const T& value) {
    // Growing leaves the old storage as it was, so `value` may lie in it.
    if (header_.size == header_.capacity) [[unlikely]] {
      detail::small_vector_grow(arena, header_, header_.size + 1, kLayout);
    }
    data()[header_.size++] = value;
  }
  // Inserts `value` before `position`, which points into this vector.
  void insert(Arena& arena, const T* position, const T& value) {
    T copy = value;  // `value` may live in this vector
    detail::small_vector_insert(arena, header_, index_of(position), &copy, 1,
                                kLayout);
  }
  // Inserts `values`, which must not lie in this vector, before `position`.
  void insert(Arena& arena, const T* position, Slice<const T> values) {
    detail::small_vector_insert(arena, header_, index_of(position),
                                values.data(), values.size(), kLayout);
  }
  // Replaces the elements by `values`, which must not lie in this vector.
  void assign(Arena& arena, Slice<const T> values) {
    header_.size = 0;
    insert(arena, data(), values);
  }
  // Appends `values`, which must not lie in this vector.
  void append(Arena& arena, Slice<const T> values) {
    insert(arena, end(), values);
  }
  void reserve(Arena& arena, size_t count) {
    if (count > header_.capacity) {
      detail::small_vector_grow(arena, header_, count, kLayout);
    }
  }
  // Removes the element at `position`, which points into this vector.
  void erase(const T* position) {
    detail::small_vector_erase(header_, index_of(position), kLayout);
  }
  void pop_back() { --header_.size; }
  void clear() { header_.size = 0; }

  // Where the element pointer and the count lie in the vector: the tree's
  // field table (node_table.h) reads lists of any element type through them.
  static constexpr auto data_offset() -> size_t {
    return __builtin_offsetof(SmallVector, header_) +
           __builtin_offsetof(detail::SmallVectorHeader, data);
  }
  static constexpr auto size_offset() -> size_t {
    return __builtin_offsetof(SmallVector, header_) +
           __builtin_offsetof(detail::SmallVectorHeader, size);
  }

 private:
  [[nodiscard]] auto in_place() const -> bool {
    return header_.data == inline_.data();
  }
  [[nodiscard]] auto index_of(const T* position) const -> size_t {
    return static_cast<size_t>(position - data());
  }
  void take(SmallVector& other) {
    detail::small_vector_take(header_, inline_.data(), other.header_,
                              other.inline_.data(), N, kLayout);
  }

  [[no_unique_address]] detail::InlineElements<T, N> inline_;
  detail::SmallVectorHeader header_ = {inline_.data(), 0, N};
};

}  // namespace syntax
