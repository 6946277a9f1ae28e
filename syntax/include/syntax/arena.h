// Arena: the memory of one macro invocation. Syntax nodes and generated text
// are allocated here and released together when the invocation ends.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace syntax {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  auto operator=(const Arena&) -> Arena& = delete;
  ~Arena() = default;

  // Constructs a T in the arena. Nothing is destroyed one by one: the
  // arena releases its chunks and runs no destructors, so T must not need
  // one.
  template <class T, class... Args>
  [[nodiscard]] auto make(Args&&... args) -> T* {
    static_assert(std::is_trivially_destructible_v<T>,
                  "arena objects are released without running destructors");
    void* memory = allocate(sizeof(T), alignof(T));
    return new (memory) T(std::forward<Args>(args)...);
  }

  // Copies `text` into the arena; the result lives as long as the arena.
  [[nodiscard]] auto store(std::string_view text) -> std::string_view;

  [[nodiscard]] auto allocate(size_t size, size_t align) -> void*;

  // Bytes handed out so far (for benchmarks).
  [[nodiscard]] auto bytes_used() const -> size_t { return bytes_used_; }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t size;
  };

  std::vector<Chunk> chunks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t bytes_used_ = 0;
};

}  // namespace syntax
