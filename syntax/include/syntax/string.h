// String: owned, growable text (error messages, printed notation), the
// engine's own so that its headers need not include the standard library's
// <string> (which every unity unit would parse). It converts to StringView
// and compares as one; c_str() is NUL-terminated, for what() of exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "syntax/string_view.h"

namespace syntax {

class String {
 public:
  String() = default;
  String(StringView text) { append(text); }  // NOLINT: text converts
  String(const char* text) : String(StringView(text)) {}  // NOLINT
  // Any contiguous text with data() and size() (a standard string in
  // tests and tools).
  template <class Text>
  requires requires(const Text& text) {
    {text.data() + text.size()};
    static_cast<const char*>(text.data());
  }
  explicit String(const Text& text) : String(StringView(text)) {}
  String(const String& other) { append(other.view()); }
  String(String&& other) noexcept { take(other); }
  auto operator=(const String& other) -> String& {
    if (this != &other) {
      clear();
      append(other.view());
    }
    return *this;
  }
  auto operator=(String&& other) noexcept -> String& {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~String() { release(); }

  // To the standard library's strings and views, as a StringView does.
  template <class Text>
  requires requires(const char* data, size_t size) {
    typename Text::traits_type;
    Text(data, size);
  }
  operator Text() const {  // NOLINT: text converts
    return Text(data_, size_);
  }

  [[nodiscard]] auto data() const -> const char* { return data_; }
  [[nodiscard]] auto c_str() const -> const char* { return data_; }
  [[nodiscard]] auto size() const -> size_t { return size_; }
  [[nodiscard]] auto length() const -> size_t { return size_; }
  [[nodiscard]] auto empty() const -> bool { return size_ == 0; }
  [[nodiscard]] auto begin() const -> const char* { return data_; }
  [[nodiscard]] auto end() const -> const char* { return data_ + size_; }
  [[nodiscard]] auto operator[](size_t i) const -> char { return data_[i]; }
  [[nodiscard]] auto back() const -> char { return data_[size_ - 1]; }
  [[nodiscard]] auto view() const -> StringView { return {data_, size_}; }

  // `text` may lie in this string.
  auto append(StringView text) -> String& {
    size_t count = text.size();
    if (count == 0) return *this;
    if (size_ + count > capacity_) {
      // The old text is released after `text` is copied from it.
      char* old = data_;
      size_t capacity =
          capacity_ * 2 > size_ + count ? capacity_ * 2 : size_ + count;
      data_ = static_cast<char*>(::operator new(capacity + 1));
      std::memcpy(data_, old, size_);
      std::memcpy(data_ + size_, text.data(), count);
      if (old != inline_) ::operator delete(old);
      capacity_ = capacity;
    } else {
      std::memmove(data_ + size_, text.data(), count);
    }
    size_ += count;
    data_[size_] = '\0';
    return *this;
  }
  auto append(size_t count, char c) -> String& {
    // Doubling, as append(text) does: the dump indents line by line.
    if (size_ + count > capacity_) {
      reserve(capacity_ * 2 > size_ + count ? capacity_ * 2 : size_ + count);
    }
    std::memset(data_ + size_, c, count);
    size_ += count;
    data_[size_] = '\0';
    return *this;
  }
  void push_back(char c) {
    if (size_ == capacity_) reserve(capacity_ * 2);
    data_[size_++] = c;
    data_[size_] = '\0';
  }
  void pop_back() { data_[--size_] = '\0'; }
  auto operator+=(StringView text) -> String& { return append(text); }
  auto operator+=(char c) -> String& {
    push_back(c);
    return *this;
  }
  void reserve(size_t count) {
    if (count <= capacity_) return;
    auto* data = static_cast<char*>(::operator new(count + 1));
    std::memcpy(data, data_, size_ + 1);
    if (data_ != inline_) ::operator delete(data_);
    data_ = data;
    capacity_ = count;
  }
  void clear() { data_[size_ = 0] = '\0'; }
  void resize(size_t count, char c = '\0') {
    if (count > size_) append(count - size_, c);
    data_[size_ = count] = '\0';
  }

 private:
  // Short texts (most messages' pieces) live in place, as in the standard
  // library's strings, and cost no allocation.
  static constexpr size_t kInline = 15;

  void take(String& other) {
    if (other.data_ == other.inline_) {
      std::memcpy(inline_, other.inline_, other.size_ + 1);
      data_ = inline_;
      capacity_ = kInline;
    } else {
      data_ = other.data_;
      capacity_ = other.capacity_;
      other.data_ = other.inline_;
      other.capacity_ = kInline;
    }
    size_ = other.size_;
    other.size_ = 0;
    other.data_[0] = '\0';
  }
  void release() {
    if (data_ != inline_) ::operator delete(data_);
    data_ = inline_;
    size_ = 0;
    capacity_ = kInline;
    inline_[0] = '\0';
  }

  char* data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
  char inline_[kInline + 1] = {};
};

[[nodiscard]] inline auto operator+(String left, StringView right) -> String {
  left.append(right);
  return left;
}
[[nodiscard]] inline auto operator+(String left, const char* right) -> String {
  left.append(right);
  return left;
}
[[nodiscard]] inline auto operator+(String left, const String& right)
    -> String {
  left.append(right);
  return left;
}
[[nodiscard]] inline auto operator+(String left, char right) -> String {
  left.push_back(right);
  return left;
}
[[nodiscard]] inline auto operator+(StringView left, const String& right)
    -> String {
  String text(left);
  text.append(right);
  return text;
}
[[nodiscard]] inline auto operator+(char left, const String& right) -> String {
  String text;
  text.push_back(left);
  text.append(right);
  return text;
}
[[nodiscard]] inline auto operator+(const char* left, const String& right)
    -> String {
  return StringView(left) + right;
}

// The decimal digits of `value`.
[[nodiscard]] inline auto to_string(uint64_t value) -> String {
  char digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  String text;
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

}  // namespace syntax
