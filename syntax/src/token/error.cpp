/*
 * Builds errors as lists of spanned messages, and turns a failed internal check into a thrown
 * InternalError.
 */
#include "syntax/error.h"

#include "syntax/check.h"
#include "syntax/internal_error.h"
#include "syntax/string.h"
#include "syntax/string_view.h"

namespace syntax {

auto Error::at(Span span, String text) -> Error {
  // One span serves as both start and end.
  return between(span, span, syntax::move(text));
}

auto Error::between(Span start, Span end, String text) -> Error {
  Error error;
  error.messages_.push_back({start, end, syntax::move(text)});
  return error;
}

Error::Error() = default;
Error::Error(const Error& other) = default;
Error::Error(Error&& other) noexcept = default;
auto Error::operator=(const Error& other) -> Error& = default;
auto Error::operator=(Error&& other) noexcept -> Error& = default;
Error::~Error() = default;

// Puts the messages of `other` after the existing ones, in their order; `other` is taken by value,
// so they can be moved out.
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
