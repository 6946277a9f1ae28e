// Vector: a growable array on the heap, the engine's own so that its
// headers need not include the standard library's <vector> (which every
// unity unit would parse). Memory comes from operator new, so running out
// of it throws std::bad_alloc as the standard containers do, and the bridge
// reports it. Elements that are trivially copyable are moved with memcpy,
// and their storage moves out of line on bytes (vector.cpp): every element
// type shares one copy of that code.
#pragma once

#include "syntax/integers.h"
#include "syntax/move.h"
#include "syntax/place.h"
#include "syntax/traits.h"

namespace syntax {

namespace detail {
// Moves `size` bytes from `begin` (operator new's, or null) to new storage of
// `capacity` bytes, frees the old one and returns the new.
[[nodiscard]] auto vector_reallocate(void* begin, size_t size, size_t capacity)
    -> void*;
}  // namespace detail

template <class T>
class Vector {
  static constexpr bool kTrivial = is_trivially_copyable_v<T>;
  static constexpr size_t kMaxSize = (static_cast<size_t>(-1) >> 1) / sizeof(T);

 public:
  Vector() = default;
  Vector(size_t count, const T& value) { resize(count, value); }
  Vector(const Vector& other) { append(other.begin(), other.end()); }
  Vector(Vector&& other) noexcept { take(other); }
  auto operator=(const Vector& other) -> Vector& {
    if (this != &other) {
      clear();
      append(other.begin(), other.end());
    }
    return *this;
  }
  auto operator=(Vector&& other) noexcept -> Vector& {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Vector() { release(); }

  // Pointers, as the standard vector keeps them: the common push_back is a
  // compare, a store and an increment.
  [[nodiscard]] auto begin() -> T* { return begin_; }
  [[nodiscard]] auto end() -> T* { return end_; }
  [[nodiscard]] auto begin() const -> const T* { return begin_; }
  [[nodiscard]] auto end() const -> const T* { return end_; }
  [[nodiscard]] auto data() -> T* { return begin_; }
  [[nodiscard]] auto data() const -> const T* { return begin_; }
  [[nodiscard]] auto size() const -> size_t {
    return static_cast<size_t>(end_ - begin_);
  }
  [[nodiscard]] auto capacity() const -> size_t {
    return static_cast<size_t>(capacity_end_ - begin_);
  }
  [[nodiscard]] auto empty() const -> bool { return end_ == begin_; }
  [[nodiscard]] auto operator[](size_t i) -> T& { return begin_[i]; }
  [[nodiscard]] auto operator[](size_t i) const -> const T& {
    return begin_[i];
  }
  [[nodiscard]] auto front() -> T& { return *begin_; }
  [[nodiscard]] auto front() const -> const T& { return *begin_; }
  [[nodiscard]] auto back() -> T& { return end_[-1]; }
  [[nodiscard]] auto back() const -> const T& { return end_[-1]; }

  void push_back(const T& value) {
    if (end_ == capacity_end_) [[unlikely]] {
      grow_and_push(value);
      return;
    }
    ::new (Place(), static_cast<void*>(end_)) T(value);
    ++end_;
  }
  void push_back(T&& value) {
    if (end_ == capacity_end_) [[unlikely]] {
      grow_and_push(syntax::move(value));
      return;
    }
    ::new (Place(), static_cast<void*>(end_)) T(syntax::move(value));
    ++end_;
  }
  // Appends copies of [first, last), which may lie in this vector.
  void append(const T* first, const T* last) {
    auto count = static_cast<size_t>(last - first);
    if (count == 0) return;
    if (count <= static_cast<size_t>(capacity_end_ - end_)) {
      copy_to(end_, first, count);
      end_ += count;
      return;
    }
    grow_and_append(first, count);
  }
  void pop_back() {
    --end_;
    if constexpr (!is_trivially_destructible_v<T>) end_->~T();
  }
  // Removes the element at `position`, which points into this vector.
  void erase(const T* position) {
    for (T* p = begin_ + (position - begin_); p + 1 < end_; ++p) {
      *p = syntax::move(p[1]);
    }
    pop_back();
  }
  void reserve(size_t count) {
    if (count > capacity()) reallocate(count);
  }
  void resize(size_t count, const T& value = T()) {
    if (count < size()) {
      truncate(begin_ + count);
      return;
    }
    reserve(count);
    for (T* end = begin_ + count; end_ != end; ++end_) {
      ::new (Place(), static_cast<void*>(end_)) T(value);
    }
  }
  void clear() { truncate(begin_); }

 private:
  static auto allocate(size_t capacity) -> T* {
    return static_cast<T*>(::operator new(capacity * sizeof(T)));
  }
  // The capacity for `needed` elements: it doubles, so a run of push_back
  // costs amortised constant time.
  [[nodiscard]] auto grown(size_t needed) const -> size_t {
    size_t doubled = capacity() * 2;
    size_t capacity = doubled > needed ? doubled : needed;
    return capacity < 4 ? 4 : capacity;
  }
  // The rare path of push_back, out of line so that the common one stays
  // small where it is inlined.
  template <class U>
  [[gnu::noinline]] void grow_and_push(U&& value) {
    T copy(syntax::forward<U>(value));  // `value` may live in this vector
    reallocate(grown(size() + 1));
    ::new (Place(), static_cast<void*>(end_)) T(syntax::move(copy));
    ++end_;
  }
  // The rare path of append. The range is copied before the old storage
  // is released.
  [[gnu::noinline]] void grow_and_append(const T* first, size_t count) {
    size_t size = this->size();
    size_t capacity = grown(size + count);
    if constexpr (kTrivial) {
      // Copied first: [first, first + count) may lie in the old storage.
      T* data = allocate(capacity);
      copy_to(data + size, first, count);
      if (size > 0)
        __builtin_memcpy(static_cast<void*>(data), begin_, size * sizeof(T));
      ::operator delete(begin_);
      begin_ = data;
    } else {
      T* data = allocate(capacity);
      copy_to(data + size, first, count);
      move_to(data);
      begin_ = data;
    }
    end_ = begin_ + size + count;
    capacity_end_ = begin_ + capacity;
  }
  void reallocate(size_t capacity) {
    size_t size = this->size();
    if constexpr (kTrivial) {
      begin_ = static_cast<T*>(detail::vector_reallocate(
          begin_, size * sizeof(T), capacity * sizeof(T)));
    } else {
      T* data = allocate(capacity);
      move_to(data);
      begin_ = data;
    }
    end_ = begin_ + size;
    capacity_end_ = begin_ + capacity;
  }
  // Moves the elements to `data` and releases the old storage.
  void move_to(T* data) {
    for (T* p = begin_; p != end_; ++p, ++data) {
      ::new (Place(), static_cast<void*>(data)) T(syntax::move(*p));
      p->~T();
    }
    ::operator delete(begin_);
  }
  static void copy_to(T* to, const T* from, size_t count) {
    // No object is larger than half the address space; saying so keeps
    // GCC from warning about the huge counts it cannot rule out.
    if (count > kMaxSize) __builtin_unreachable();
    if constexpr (kTrivial) {
      __builtin_memcpy(static_cast<void*>(to), from, count * sizeof(T));
    } else {
      for (size_t i = 0; i < count; ++i) {
        ::new (Place(), static_cast<void*>(to + i)) T(from[i]);
      }
    }
  }
  void truncate(T* end) {
    if constexpr (!is_trivially_destructible_v<T>) {
      for (T* p = end; p != end_; ++p) p->~T();
    }
    end_ = end;
  }
  void take(Vector& other) {
    begin_ = other.begin_;
    end_ = other.end_;
    capacity_end_ = other.capacity_end_;
    other.begin_ = other.end_ = other.capacity_end_ = nullptr;
  }
  void release() {
    truncate(begin_);
    ::operator delete(begin_);
    begin_ = end_ = capacity_end_ = nullptr;
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* capacity_end_ = nullptr;
};

}  // namespace syntax
