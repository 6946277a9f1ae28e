/*
 * Implements a growable, null-terminated string that keeps short text in its inline_ buffer and
 * longer text in a heap block. Whether data_ equals inline_ tells the two apart and decides if
 * there is a block to free. capacity_ leaves out the terminator, so allocations are one byte
 * larger. Constructors, copies and concatenation build on append(), while move assignment releases
 * the old text and then takes over the other's.
 */
#include "syntax/string.h"

namespace syntax {

String::String(StringView text) { append(text); }
String::String(const String& other) { append(other.view()); }

auto String::operator=(const String& other) -> String& {
  // In a self-assignment, clear() would drop the text before it is copied.
  if (this != &other) {
    clear();
    append(other.view());
  }
  return *this;
}

auto String::operator=(String&& other) noexcept -> String& {
  if (this != &other) {
    // Must come before take(), which overwrites data_ without freeing the block it points to.
    release();
    take(other);
  }
  return *this;
}

// `text` may be a view of this same string, as its bytes stay valid until they have been copied.
auto String::append(StringView text) -> String& {
  size_t count = text.size();
  if (count == 0) return *this;
  if (size_ + count > capacity_) {
    // The old text is released after `text` is copied from it.
    char* old = data_;
    // At least doubles, so that many small appends cost linear time overall. With size 20 and
    // capacity 22, adding 5 gives 44 and adding 100 gives 120.
    size_t capacity =
        capacity_ * 2 > size_ + count ? capacity_ * 2 : size_ + count;
    data_ = static_cast<char*>(::operator new(capacity + 1));
    __builtin_memcpy(data_, old, size_);
    __builtin_memcpy(data_ + size_, text.data(), count);
    if (old != inline_) ::operator delete(old);
    capacity_ = capacity;
  } else {
    __builtin_memmove(data_ + size_, text.data(), count);
  }
  size_ += count;
  data_[size_] = '\0';
  return *this;
}

auto String::append(size_t count, char c) -> String& {
  // Doubling, as append(text) does: the dump indents line by line.
  if (size_ + count > capacity_) {
    reserve(capacity_ * 2 > size_ + count ? capacity_ * 2 : size_ + count);
  }
  __builtin_memset(data_ + size_, c, count);
  size_ += count;
  data_[size_] = '\0';
  return *this;
}

// Never shrinks. The copy includes the terminator, so the string stays terminated after the move.
void String::reserve(size_t count) {
  if (count <= capacity_) return;
  auto* data = static_cast<char*>(::operator new(count + 1));
  __builtin_memcpy(data, data_, size_ + 1);
  if (data_ != inline_) ::operator delete(data_);
  data_ = data;
  capacity_ = count;
}

void String::resize(size_t count, char c) {
  // Growing fills with `c` and sets size_ through append(); shrinking keeps the capacity and just
  // moves the terminator.
  if (count > size_) append(count - size_, c);
  data_[size_ = count] = '\0';
}

// The receiver must own no heap block at this point, because data_ is replaced without a delete.
void String::take(String& other) {
  if (other.data_ == other.inline_) {
    // Inline text is copied with its terminator; taking the pointer would leave data_ pointing
    // into the other object.
    __builtin_memcpy(inline_, other.inline_, other.size_ + 1);
    data_ = inline_;
    capacity_ = kInline;
  } else {
    data_ = other.data_;
    capacity_ = other.capacity_;
    other.data_ = other.inline_;
    other.capacity_ = kInline;
  }
  size_ = other.size_;
  // In both cases data_ of the source now points to its inline buffer, so it becomes a valid empty
  // string.
  other.size_ = 0;
  other.data_[0] = '\0';
}

void String::release() {
  if (data_ != inline_) ::operator delete(data_);
  data_ = inline_;
  size_ = 0;
  capacity_ = kInline;
  inline_[0] = '\0';
}

// `left` is a by-value parameter, so appending to it does not change the caller's string.
auto operator+(String left, StringView right) -> String {
  left.append(right);
  return left;
}
auto operator+(String left, const char* right) -> String {
  left.append(right);
  return left;
}
auto operator+(String left, const String& right) -> String {
  left.append(right);
  return left;
}
auto operator+(String left, char right) -> String {
  left.push_back(right);
  return left;
}
auto operator+(StringView left, const String& right) -> String {
  String text(left);
  text.append(right);
  return text;
}
auto operator+(char left, const String& right) -> String {
  String text;
  text.push_back(left);
  text.append(right);
  return text;
}
auto operator+(const char* left, const String& right) -> String {
  return StringView(left) + right;
}

auto to_string(uint64_t value) -> String {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
  char digits[20];
  size_t n = 0;
  // Runs at least once, so 0 gives "0". Digits come out lowest first, 42 as '2' then '4', and are
  // pushed in reverse below.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  String text;
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

}  // namespace syntax
