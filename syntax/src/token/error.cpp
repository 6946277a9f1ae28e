#include "syntax/error.h"

#include <string_view>

#include "syntax/check.h"
#include "syntax/internal_error.h"

namespace syntax {

void Error::combine(Error other) {
  for (ErrorMessage& message : other.messages_) {
    messages_.push_back(syntax::move(message));
  }
}

void fail_check(const char* what, const char* file, int line) {
  // The file's own name: build directories say nothing in a bug report.
  std::string_view path(file);
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  std::string message(what);
  message += " (";
  message += name;
  message += ':';
  message += std::to_string(line);
  message += ')';
  throw InternalError(syntax::move(message));
}

}  // namespace syntax
