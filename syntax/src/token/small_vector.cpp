/*
 * Grows, inserts into, erases from and hands over small vectors through an untyped header of data
 * pointer, size and capacity. The element type is known here just by its size and alignment.
 * Elements move as raw bytes and no constructor or destructor runs, so they must be types that
 * allow this. New blocks come from an arena, and an outgrown block is left to it rather than freed
 * here.
 */
#include "syntax/small_vector.h"

namespace syntax::detail {

namespace {
auto element(const SmallVectorHeader& vector, size_t at, ElementLayout layout)
    -> unsigned char* {
  return static_cast<unsigned char*>(vector.data) + at * layout.size;
}
}  // namespace

void small_vector_grow(Arena& arena, SmallVectorHeader& vector, size_t needed,
                       ElementLayout layout) {
  // Computed in size_t, so that doubling a large 32-bit capacity does not wrap where size_t is
  // wider. With capacity 4, needing 5 gives 8 and needing 20 gives 20; the minimum is 4.
  size_t doubled = size_t{vector.capacity} * 2;
  size_t capacity = doubled > needed ? doubled : needed;
  if (capacity < 4) capacity = 4;
  void* data = arena.allocate(capacity * layout.size, layout.align);
  // An empty vector may have no storage, and memcpy needs valid pointers even for zero bytes.
  if (vector.size > 0) {
    __builtin_memcpy(data, vector.data, size_t{vector.size} * layout.size);
  }
  vector.data = data;
  vector.capacity = static_cast<uint32_t>(capacity);
}

void small_vector_insert(Arena& arena, SmallVectorHeader& vector, size_t at,
                         const void* values, size_t count,
                         ElementLayout layout) {
  if (count == 0) return;
  if (vector.size + count > vector.capacity) {
    small_vector_grow(arena, vector, vector.size + count, layout);
  }
  // Opens a gap by moving the tail, whose old and new places may overlap. With size 5, at 2 and
  // count 3, elements 2 to 4 move to 5 to 7. `values` must not point into that tail.
  __builtin_memmove(element(vector, at + count, layout),
                    element(vector, at, layout),
                    (vector.size - at) * layout.size);
  __builtin_memcpy(element(vector, at, layout), values, count * layout.size);
  vector.size += static_cast<uint32_t>(count);
}

void small_vector_erase(SmallVectorHeader& vector, size_t at,
                        ElementLayout layout) {
  // Requires at < size, or the count of elements behind it would wrap around.
  __builtin_memmove(element(vector, at, layout),
                    element(vector, at + 1, layout),
                    (vector.size - at - 1) * layout.size);
  --vector.size;
}

void small_vector_take(SmallVectorHeader& to, void* to_place,
                       SmallVectorHeader& from, void* from_place,
                       uint32_t in_place, ElementLayout layout) {
  // Elements in the source's own storage must be copied, since that storage stays with the source.
  // Other blocks change hands by pointer. Whatever `to` held before is overwritten.
  if (from.data == from_place) {
    to.data = to_place;
    to.capacity = in_place;
    // Without storage in place, elements in place are none.
    if (in_place > 0 && from.size > 0) {
      __builtin_memcpy(to_place, from_place, size_t{from.size} * layout.size);
    }
  } else {
    to.data = from.data;
    to.capacity = from.capacity;
    // The source falls back to its own storage, so it stays usable as an empty vector.
    from.data = from_place;
    from.capacity = in_place;
  }
  to.size = from.size;
  from.size = 0;
}

}  // namespace syntax::detail
