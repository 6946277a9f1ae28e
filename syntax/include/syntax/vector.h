// Vector: a growable array on the heap, the engine's own so that its
// headers need not include the standard library's <vector> (which every
// unity unit would parse). Memory comes from operator new, so running out
// of it throws std::bad_alloc as the standard containers do, and the bridge
// reports it. Elements that are trivially copyable are moved with memcpy.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "syntax/move.h"

namespace syntax {

template <class T>
class Vector {
  static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;
  static constexpr size_t kMaxSize = (static_cast<size_t>(-1) >> 1) / sizeof(T);

 public:
  Vector() = default;
  Vector(size_t count, const T& value) { resize(count, value); }
  Vector(std::initializer_list<T> values) {
    reserve(values.size());
    for (const T& value : values) push_back(value);
  }
  Vector(const Vector& other) { append(other.begin(), other.end()); }
  Vector(Vector&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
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
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }
  ~Vector() { release(); }

  [[nodiscard]] auto begin() -> T* { return data_; }
  [[nodiscard]] auto end() -> T* { return data_ + size_; }
  [[nodiscard]] auto begin() const -> const T* { return data_; }
  [[nodiscard]] auto end() const -> const T* { return data_ + size_; }
  [[nodiscard]] auto data() -> T* { return data_; }
  [[nodiscard]] auto data() const -> const T* { return data_; }
  [[nodiscard]] auto size() const -> size_t { return size_; }
  [[nodiscard]] auto capacity() const -> size_t { return capacity_; }
  [[nodiscard]] auto empty() const -> bool { return size_ == 0; }
  [[nodiscard]] auto operator[](size_t i) -> T& { return data_[i]; }
  [[nodiscard]] auto operator[](size_t i) const -> const T& { return data_[i]; }
  [[nodiscard]] auto front() -> T& { return data_[0]; }
  [[nodiscard]] auto front() const -> const T& { return data_[0]; }
  [[nodiscard]] auto back() -> T& { return data_[size_ - 1]; }
  [[nodiscard]] auto back() const -> const T& { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) {
      T copy = value;  // `value` may live in this vector
      grow(size_ + 1);
      ::new (static_cast<void*>(data_ + size_)) T(syntax::move(copy));
    } else {
      ::new (static_cast<void*>(data_ + size_)) T(value);
    }
    ++size_;
  }
  void push_back(T&& value) {
    if (size_ == capacity_) {
      T moved = syntax::move(value);  // `value` may live in this vector
      grow(size_ + 1);
      ::new (static_cast<void*>(data_ + size_)) T(syntax::move(moved));
    } else {
      ::new (static_cast<void*>(data_ + size_)) T(syntax::move(value));
    }
    ++size_;
  }
  template <class... Args>
  auto emplace_back(Args&&... args) -> T& {
    if (size_ == capacity_) grow(size_ + 1);
    T* slot = ::new (static_cast<void*>(data_ + size_))
        T(syntax::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  // Appends copies of [first, last), which may lie in this vector.
  void append(const T* first, const T* last) {
    auto count = static_cast<size_t>(last - first);
    if (count == 0) return;
    if (size_ + count <= capacity_) {
      copy_to(data_ + size_, first, count);
    } else {
      // The range is copied before the old storage is released.
      size_t capacity =
          capacity_ * 2 > size_ + count ? capacity_ * 2 : size_ + count;
      T* data = static_cast<T*>(::operator new(capacity * sizeof(T)));
      copy_to(data + size_, first, count);
      move_to(data);
      data_ = data;
      capacity_ = capacity;
    }
    size_ += count;
  }
  void pop_back() {
    --size_;
    if constexpr (!std::is_trivially_destructible_v<T>) data_[size_].~T();
  }
  // Removes the element at `position`, which points into this vector.
  void erase(const T* position) {
    auto at = static_cast<size_t>(position - data_);
    for (size_t i = at; i + 1 < size_; ++i) {
      data_[i] = syntax::move(data_[i + 1]);
    }
    pop_back();
  }
  void reserve(size_t count) {
    if (count > capacity_) reallocate(count);
  }
  void resize(size_t count, const T& value = T()) {
    if (count < size_) {
      truncate(count);
      return;
    }
    reserve(count);
    for (size_t i = size_; i < count; ++i) {
      ::new (static_cast<void*>(data_ + i)) T(value);
    }
    size_ = count;
  }
  void clear() { truncate(0); }

 private:
  void truncate(size_t count) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = count; i < size_; ++i) data_[i].~T();
    }
    size_ = count;
  }
  // Room for at least `needed` elements: the capacity doubles, so a run of
  // push_back costs amortised constant time.
  void grow(size_t needed) {
    size_t capacity = capacity_ * 2 > needed ? capacity_ * 2 : needed;
    reallocate(capacity < 4 ? 4 : capacity);
  }
  void reallocate(size_t capacity) {
    T* data = static_cast<T*>(::operator new(capacity * sizeof(T)));
    move_to(data);
    data_ = data;
    capacity_ = capacity;
  }
  // Moves the elements to `data` and releases the old storage.
  void move_to(T* data) {
    if constexpr (kTrivial) {
      if (size_ > 0) {
        std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
      }
    } else {
      for (size_t i = 0; i < size_; ++i) {
        ::new (static_cast<void*>(data + i)) T(syntax::move(data_[i]));
        data_[i].~T();
      }
    }
    ::operator delete(data_);
  }
  static void copy_to(T* to, const T* from, size_t count) {
    // No object is larger than half the address space; saying so keeps
    // GCC from warning about the huge counts it cannot rule out.
    if (count > kMaxSize) __builtin_unreachable();
    if constexpr (kTrivial) {
      std::memcpy(static_cast<void*>(to), from, count * sizeof(T));
    } else {
      for (size_t i = 0; i < count; ++i)
        ::new (static_cast<void*>(to + i)) T(from[i]);
    }
  }
  void release() {
    truncate(0);
    ::operator delete(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace syntax
