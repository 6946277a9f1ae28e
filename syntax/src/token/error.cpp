#include "syntax/error.h"

#include "syntax/check.h"
#include "syntax/internal_error.h"
#include "syntax/string.h"
#include "syntax/string_view.h"

namespace syntax {

void Error::combine(Error other) {
  for (ErrorMessage& message : other.messages_) {
    messages_.push_back(syntax::move(message));
  }
}

void fail_check(const char* what, const char* file, int line) {
  // The file's own name: build directories say nothing in a bug report.
  StringView path(file);
  StringView name = path.substr(path.rfind('/') + 1);
  String message(what);
  message += " (";
  message += name;
  message += ':';
  message += to_string(line);
  message += ')';
  throw InternalError(syntax::move(message));
}

}  // namespace syntax
