// Arena: the memory of one macro invocation. Syntax nodes and generated text
// are allocated here and released together when the invocation ends.
#pragma once

#include "syntax/integers.h"
#include "syntax/move.h"
#include "syntax/place.h"
#include "syntax/string_view.h"
#include "syntax/traits.h"
#include "syntax/vector.h"

namespace syntax {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  auto operator=(const Arena&) -> Arena& = delete;
  ~Arena() {
    for (const Chunk& chunk : chunks_) delete[] chunk.memory;
  }

  // Constructs a T in the arena. Nothing is destroyed one by one: the
  // arena releases its chunks and runs no destructors, so T must not need
  // one.
  template <class T, class... Args>
  [[nodiscard]] auto make(Args&&... args) -> T* {
    static_assert(is_trivially_destructible_v<T>,
                  "arena objects are released without running destructors");
    void* memory = allocate_out_of_line(sizeof(T), alignof(T));
    return ::new (Place(), memory) T(syntax::forward<Args>(args)...);
  }

  // Copies `text` into the arena; the result lives as long as the arena.
  [[nodiscard]] auto store(StringView text) -> StringView;

  // `align` is a power of two; `size` is not 0.
  [[nodiscard]] auto allocate(size_t size, size_t align) -> void* {
    // Every node of a tree comes through here: the common case, room in
    // the current chunk, is a few instructions inline. Addresses, not
    // pointers, so that no pointer is formed past the chunk.
    uintptr_t start = (next_ + (align - 1)) & ~(align - 1);
    if (size <= end_ - start && start <= end_) {
      next_ = start + size;
      return reinterpret_cast<void*>(start);
    }
    return allocate_in_new_chunk(size, align);
  }

  // The same as a call: what make<T> uses, so that the places that make
  // objects (every node of a tree is made at one) do not each carry a copy
  // of the allocation for the optimiser to chew.
  [[nodiscard]] auto allocate_out_of_line(size_t size, size_t align) -> void*;

  // Bytes handed out so far, with their alignment (for benchmarks).
  [[nodiscard]] auto bytes_used() const -> size_t {
    return retired_bytes_ + (next_ - chunk_start_);
  }

 private:
  auto allocate_in_new_chunk(size_t size, size_t align) -> void*;

  struct Chunk {
    unsigned char* memory;  // owned: new[] by allocate_in_new_chunk
    size_t size;
  };

  Vector<Chunk> chunks_;
  // The current chunk: where it starts, the first free byte and its end,
  // as addresses (0 before the first chunk).
  uintptr_t chunk_start_ = 0;
  uintptr_t next_ = 0;
  uintptr_t end_ = 0;
  size_t retired_bytes_ = 0;  // handed out from earlier chunks
};

}  // namespace syntax
