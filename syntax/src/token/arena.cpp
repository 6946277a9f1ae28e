/*
 * Starts a new chunk for an arena request and copies text into arena memory.
 */
#include "syntax/arena.h"

#include "syntax/algorithm.h"

namespace syntax {

namespace {
constexpr size_t kChunkSize = 64 * 1024;
}

auto Arena::allocate_in_new_chunk(size_t size, size_t align) -> void* {
  // Adding `align` leaves room for padding at the chunk's start, so the retry below fits even when
  // `size` exceeds 64 KiB.
  size_t chunk_size = max(kChunkSize, size + align);
  // Not value-initialised: the arena hands out raw storage.
  chunks_.reserve(chunks_.size() + 1);  // no chunk is lost if this throws
  chunks_.push_back({new unsigned char[chunk_size], chunk_size});
  // Adds the bytes used in the old chunk, so it must run before `chunk_start_` moves.
  retired_bytes_ += next_ - chunk_start_;
  chunk_start_ = reinterpret_cast<uintptr_t>(chunks_.back().memory);
  next_ = chunk_start_;
  end_ = chunk_start_ + chunk_size;
  return allocate(size, align);
}

auto Arena::allocate_out_of_line(size_t size, size_t align) -> void* {
  return allocate(size, align);
}

auto Arena::store(StringView text) -> StringView {
  if (text.empty()) return {};
  auto* memory = static_cast<char*>(allocate(text.size(), 1));
  __builtin_memcpy(memory, text.data(), text.size());
  return {memory, text.size()};
}

}  // namespace syntax
