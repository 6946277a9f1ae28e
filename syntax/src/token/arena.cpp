#include "syntax/arena.h"

#include <algorithm>
#include <cstring>

namespace syntax {

namespace {
constexpr size_t kChunkSize = 64 * 1024;
}

auto Arena::allocate(size_t size, size_t align) -> void* {
  // Alignments are powers of two: the padding is a mask, not a division.
  auto padding = [&] {
    return (0 - reinterpret_cast<uintptr_t>(next_)) & (align - 1);
  };
  if (next_ == nullptr || padding() + size > left_) {
    size_t chunk_size = std::max(kChunkSize, size + align);
    // Not value-initialised: the arena hands out raw storage.
    chunks_.push_back(
        {std::unique_ptr<std::byte[]>(new std::byte[chunk_size]), chunk_size});
    next_ = chunks_.back().memory.get();
    left_ = chunk_size;
  }
  size_t pad = padding();
  std::byte* result = next_ + pad;
  next_ = result + size;
  left_ -= pad + size;
  bytes_used_ += size;
  return result;
}

auto Arena::store(std::string_view text) -> std::string_view {
  if (text.empty()) return {};
  auto* memory = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(memory, text.data(), text.size());
  return {memory, text.size()};
}

}  // namespace syntax
