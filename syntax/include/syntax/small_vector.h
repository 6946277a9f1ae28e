// A vector of trivially copyable elements that keeps its first N elements in
// place. Most lists of a syntax tree (path segments, generic arguments,
// bounds, call arguments) hold one element, and a heap allocation per list
// would be a large part of the cost of parsing.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace syntax {

template <class T, size_t N>
class SmallVector {
  static_assert(std::is_trivially_copyable_v<T>,
                "elements are moved with memcpy");

 public:
  SmallVector() = default;
  SmallVector(const SmallVector& other) { append(other.begin(), other.size()); }
  SmallVector(SmallVector&& other) noexcept { steal(other); }
  auto operator=(const SmallVector& other) -> SmallVector& {
    if (this != &other) {
      size_ = 0;
      append(other.begin(), other.size());
    }
    return *this;
  }
  auto operator=(SmallVector&& other) noexcept -> SmallVector& {
    if (this != &other) {
      release();
      steal(other);
    }
    return *this;
  }
  ~SmallVector() { release(); }

  [[nodiscard]] auto begin() -> T* { return data_; }
  [[nodiscard]] auto end() -> T* { return data_ + size_; }
  [[nodiscard]] auto begin() const -> const T* { return data_; }
  [[nodiscard]] auto end() const -> const T* { return data_ + size_; }
  [[nodiscard]] auto size() const -> size_t { return size_; }
  [[nodiscard]] auto empty() const -> bool { return size_ == 0; }
  [[nodiscard]] auto operator[](size_t i) -> T& { return data_[i]; }
  [[nodiscard]] auto operator[](size_t i) const -> const T& { return data_[i]; }
  [[nodiscard]] auto front() -> T& { return data_[0]; }
  [[nodiscard]] auto back() -> T& { return data_[size_ - 1]; }
  [[nodiscard]] auto back() const -> const T& { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = value;
  }
  // Inserts `value` before `position`, which points into this vector.
  void insert(const T* position, const T& value) {
    size_t at = static_cast<size_t>(position - data_);
    T copy = value;  // `value` may live in this vector
    if (size_ == capacity_) grow(size_ + 1);
    std::memmove(static_cast<void*>(data_ + at + 1), data_ + at,
                 (size_ - at) * sizeof(T));
    data_[at] = copy;
    ++size_;
  }
  // Inserts the elements [first, last) of another range before `position`.
  void insert(const T* position, const T* first, const T* last) {
    size_t at = static_cast<size_t>(position - data_);
    size_t count = static_cast<size_t>(last - first);
    if (count == 0) return;
    if (size_ + count > capacity_) grow(size_ + count);
    std::memmove(static_cast<void*>(data_ + at + count), data_ + at,
                 (size_ - at) * sizeof(T));
    std::memcpy(static_cast<void*>(data_ + at), first, count * sizeof(T));
    size_ += static_cast<uint32_t>(count);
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

 private:
  [[nodiscard]] auto inline_data() -> T* {
    return std::launder(reinterpret_cast<T*>(inline_));
  }
  [[nodiscard]] auto on_heap() const -> bool {
    return data_ != reinterpret_cast<const T*>(inline_);
  }
  void grow(size_t needed) {
    size_t capacity = capacity_ * 2 > needed ? capacity_ * 2 : needed;
    auto* data = static_cast<T*>(std::malloc(capacity * sizeof(T)));
    if (data == nullptr) std::abort();
    std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
    release();
    data_ = data;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void append(const T* values, size_t count) {
    if (size_ + count > capacity_) grow(size_ + count);
    if (count > 0) {
      std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    }
    size_ += static_cast<uint32_t>(count);
  }
  void release() {
    if (on_heap()) std::free(data_);
    data_ = inline_data();
    capacity_ = N;
  }
  // Takes `other`'s elements, leaving it empty.
  void steal(SmallVector& other) {
    if (other.on_heap()) {
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_data();
      other.capacity_ = N;
    } else {
      data_ = inline_data();
      capacity_ = N;
      size_ = 0;
      append(other.data_, other.size_);
    }
    other.size_ = 0;
  }

  alignas(T) std::byte inline_[N * sizeof(T)];
  T* data_ = inline_data();
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

}  // namespace syntax
