// String: owned, growable text (error messages, printed notation), the
// engine's own so that its headers need not include the standard library's
// <string> (which every unity unit would parse). It converts to StringView
// and compares as one; c_str() is NUL-terminated, for what() of exceptions.
//
// Text is built on rare paths (error messages, tests' notation): all but
// the accessors and the append of one character with room is out of line
// (string.cpp), so that each message written in a source compiles to calls.
#pragma once

#include "syntax/integers.h"
#include "syntax/string_view.h"

namespace syntax {

class String {
 public:
  String() = default;
  String(StringView text);  // NOLINT: text converts
  String(const char* text) : String(StringView(text)) {}  // NOLINT
  // Any contiguous text with data() and size() (a standard string in
  // tests and tools).
  template <class Text>
  requires requires(const Text& text) {
    {text.data() + text.size()};
    static_cast<const char*>(text.data());
  }
  explicit String(const Text& text) : String(StringView(text)) {}
  String(const String& other);
  String(String&& other) noexcept { take(other); }
  auto operator=(const String& other) -> String&;
  auto operator=(String&& other) noexcept -> String&;
  ~String() {
    if (data_ != inline_) ::operator delete(data_);
  }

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
  auto append(StringView text) -> String&;
  auto append(size_t count, char c) -> String&;
  void push_back(char c) {
    if (size_ == capacity_) [[unlikely]]
      reserve(capacity_ * 2);
    data_[size_++] = c;
    data_[size_] = '\0';
  }
  void pop_back() { data_[--size_] = '\0'; }
  auto operator+=(StringView text) -> String& { return append(text); }
  auto operator+=(char c) -> String& {
    push_back(c);
    return *this;
  }
  void reserve(size_t count);
  void clear() { data_[size_ = 0] = '\0'; }
  void resize(size_t count, char c = '\0');

 private:
  // Short texts (most messages' pieces) live in place, as in the standard
  // library's strings, and cost no allocation.
  static constexpr size_t kInline = 15;

  void take(String& other);
  void release();

  char* data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
  char inline_[kInline + 1] = {};
};

[[nodiscard]] auto operator+(String left, StringView right) -> String;
[[nodiscard]] auto operator+(String left, const char* right) -> String;
[[nodiscard]] auto operator+(String left, const String& right) -> String;
[[nodiscard]] auto operator+(String left, char right) -> String;
[[nodiscard]] auto operator+(StringView left, const String& right) -> String;
[[nodiscard]] auto operator+(char left, const String& right) -> String;
[[nodiscard]] auto operator+(const char* left, const String& right) -> String;

// The decimal digits of `value`.
[[nodiscard]] auto to_string(uint64_t value) -> String;

}  // namespace syntax
