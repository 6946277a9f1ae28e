// What a failed `check` (check.h) throws: for the entry points that catch it,
// and for tests that provoke it.
#pragma once

#include <exception>
#include <string>

#include "syntax/move.h"

namespace syntax {

class InternalError : public std::exception {
 public:
  explicit InternalError(std::string message)
      : message_(syntax::move(message)) {}
  // "<what> (<file>:<line>)": the broken invariant and where it was checked.
  [[nodiscard]] auto message() const -> const std::string& { return message_; }
  [[nodiscard]] auto what() const noexcept -> const char* override {
    return message_.c_str();
  }

 private:
  std::string message_;
};

}  // namespace syntax
