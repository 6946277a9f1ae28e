// What a failed `check` (check.h) throws: for the entry points that catch it,
// and for tests that provoke it.
#pragma once

#include <new>  // std::exception, the base of what the bridge catches

#include "syntax/move.h"
#include "syntax/string.h"

namespace syntax {

class InternalError : public std::exception {
 public:
  explicit InternalError(String message) : message_(syntax::move(message)) {}
  // "<what> (<file>:<line>)": the broken invariant and where it was checked.
  [[nodiscard]] auto message() const -> const String& { return message_; }
  [[nodiscard]] auto what() const noexcept -> const char* override {
    return message_.c_str();
  }

 private:
  String message_;
};

}  // namespace syntax
