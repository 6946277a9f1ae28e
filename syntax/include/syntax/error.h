// Errors are values: one or more messages, each between a start and an end
// span. Nothing in the engine throws.
#pragma once

#include "syntax/move.h"
#include "syntax/span.h"
#include "syntax/string.h"
#include "syntax/vector.h"

namespace syntax {

struct ErrorMessage {
  Span start;
  Span end;
  String text;
};

class Error {
 public:
  // A message at one span: start and end are both `span`.
  [[nodiscard]] static auto at(Span span, String text) -> Error {
    return between(span, span, syntax::move(text));
  }
  // A message covering `start` to `end`, such as a whole type or path.
  [[nodiscard]] static auto between(Span start, Span end, String text)
      -> Error {
    Error error;
    error.messages_.push_back({start, end, syntax::move(text)});
    return error;
  }

  // Appends the messages of `other` after this error's own.
  void combine(Error other);

  [[nodiscard]] auto messages() const -> const Vector<ErrorMessage>& {
    return messages_;
  }
  // The first message's text: what tests usually compare.
  [[nodiscard]] auto message() const -> const String& {
    return messages_.front().text;
  }
  [[nodiscard]] auto span() const -> Span { return messages_.front().start; }

 private:
  Error() = default;
  Vector<ErrorMessage> messages_;
};

}  // namespace syntax
