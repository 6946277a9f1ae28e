/*
 * Moves a vector's contents bytewise into a new heap block and frees the old one, with size and
 * capacity both counted in bytes.
 */
#include "syntax/vector.h"

namespace syntax::detail {

auto vector_reallocate(void* begin, size_t size, size_t capacity) -> void* {
  void* data = ::operator new(capacity);
  if (size > 0) __builtin_memcpy(data, begin, size);
  ::operator delete(begin);
  return data;
}

}  // namespace syntax::detail
