#include "syntax/vector.h"

#include <cstring>

namespace syntax::detail {

auto vector_reallocate(void* begin, size_t size, size_t capacity) -> void* {
  void* data = ::operator new(capacity);
  if (size > 0) std::memcpy(data, begin, size);
  ::operator delete(begin);
  return data;
}

}  // namespace syntax::detail
