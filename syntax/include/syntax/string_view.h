// StringView: a non-owning view of text (a pointer and a length), the
// engine's own so that its headers need not include the standard library's
// <string_view> (which every unity unit would parse). Text is bytes; views
// compare bytewise.
#pragma once

#include "syntax/integers.h"

namespace syntax {

class StringView;
constexpr auto operator==(StringView a, StringView b) -> bool;

class StringView {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr StringView() = default;
  constexpr StringView(const char* data, size_t size)
      : data_(data), size_(size) {}
  constexpr StringView(const char* text)  // NOLINT: literals convert
      : data_(text), size_(__builtin_strlen(text)) {}
  // Any contiguous text with data() and size() (the engine's String, and
  // the standard library's strings and views where tests and tools use
  // them).
  template <class Text>
  requires requires(const Text& text) {
    {text.data() + text.size()};
    static_cast<const char*>(text.data());
  }
  constexpr StringView(const Text& text)  // NOLINT: views convert
      : data_(text.data()), size_(text.size()) {}

  // To the standard library's strings and views (they name a traits_type),
  // for tests and tools that hold their text in those.
  template <class Text>
  requires requires(const char* data, size_t size) {
    typename Text::traits_type;
    Text(data, size);
  }
  constexpr operator Text() const {  // NOLINT: views convert
    return Text(data_, size_);
  }

  [[nodiscard]] constexpr auto data() const -> const char* { return data_; }
  [[nodiscard]] constexpr auto size() const -> size_t { return size_; }
  [[nodiscard]] constexpr auto length() const -> size_t { return size_; }
  [[nodiscard]] constexpr auto empty() const -> bool { return size_ == 0; }
  [[nodiscard]] constexpr auto begin() const -> const char* { return data_; }
  [[nodiscard]] constexpr auto end() const -> const char* {
    return data_ + size_;
  }
  [[nodiscard]] constexpr auto operator[](size_t i) const -> char {
    return data_[i];
  }
  [[nodiscard]] constexpr auto front() const -> char { return data_[0]; }
  [[nodiscard]] constexpr auto back() const -> char { return data_[size_ - 1]; }

  // The `count` characters from `start` (fewer at the end); `start` is at
  // most size().
  [[nodiscard]] constexpr auto substr(size_t start, size_t count = npos) const
      -> StringView {
    size_t left = size_ - start;
    return {data_ + start, count < left ? count : left};
  }
  constexpr void remove_prefix(size_t count) {
    data_ += count;
    size_ -= count;
  }
  constexpr void remove_suffix(size_t count) { size_ -= count; }

  [[nodiscard]] constexpr auto starts_with(StringView prefix) const -> bool {
    return size_ >= prefix.size_ && substr(0, prefix.size_) == prefix;
  }
  [[nodiscard]] constexpr auto starts_with(char c) const -> bool {
    return size_ > 0 && data_[0] == c;
  }
  [[nodiscard]] constexpr auto ends_with(StringView suffix) const -> bool {
    return size_ >= suffix.size_ && substr(size_ - suffix.size_) == suffix;
  }
  [[nodiscard]] constexpr auto ends_with(char c) const -> bool {
    return size_ > 0 && data_[size_ - 1] == c;
  }
  // The first position at or after `start` of `c` / `text`, or npos.
  [[nodiscard]] constexpr auto find(char c, size_t start = 0) const -> size_t {
    if (start >= size_) return npos;
    if (__builtin_is_constant_evaluated()) {
      for (size_t i = start; i < size_; ++i) {
        if (data_[i] == c) return i;
      }
      return npos;
    }
    // memchr: the lexer looks for the ends of comments and lines with it.
    const void* at = __builtin_memchr(data_ + start, c, size_ - start);
    return at == nullptr
               ? npos
               : static_cast<size_t>(static_cast<const char*>(at) - data_);
  }
  [[nodiscard]] constexpr auto find(StringView text, size_t start = 0) const
      -> size_t {
    for (size_t i = start; i + text.size_ <= size_; ++i) {
      if (substr(i, text.size_) == text) return i;
    }
    return npos;
  }
  // The first position at or after `start` of a character not in `chars`,
  // or npos.
  [[nodiscard]] constexpr auto find_first_not_of(StringView chars,
                                                 size_t start = 0) const
      -> size_t {
    for (size_t i = start; i < size_; ++i) {
      if (!chars.contains(data_[i])) return i;
    }
    return npos;
  }
  // The last position of `c`, or npos.
  [[nodiscard]] constexpr auto rfind(char c) const -> size_t {
    for (size_t i = size_; i > 0; --i) {
      if (data_[i - 1] == c) return i - 1;
    }
    return npos;
  }
  [[nodiscard]] constexpr auto contains(char c) const -> bool {
    return find(c) != npos;
  }
  [[nodiscard]] constexpr auto contains(StringView text) const -> bool {
    return find(text) != npos;
  }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Non-members, so that anything that converts to a view (a String, a
// literal) compares with one.
constexpr auto operator==(StringView a, StringView b) -> bool {
  return a.size() == b.size() &&
         (a.size() == 0 || __builtin_memcmp(a.data(), b.data(), a.size()) == 0);
}
// With a standard string or view: an exact match, so that it is not
// ambiguous with the standard library's own comparison of views.
template <class Text>
requires requires { typename Text::traits_type; }
constexpr auto operator==(StringView a, const Text& b) -> bool {
  return a == StringView(b);
}
// Bytewise order, shorter first among equal prefixes.
constexpr auto operator<(StringView a, StringView b) -> bool {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int order = n == 0 ? 0 : __builtin_memcmp(a.data(), b.data(), n);
  return order != 0 ? order < 0 : a.size() < b.size();
}

}  // namespace syntax
