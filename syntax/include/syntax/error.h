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

// Errors are made, moved and destroyed out of line: they are the rare path
// of nearly every parse and rewrite function, which need not each compile
// the message vector's code.
class Error {
 public:
  // A message at one span: start and end are both `span`.
  [[nodiscard]] static auto at(Span span, String text) -> Error;
  // A message covering `start` to `end`, such as a whole type or path.
  [[nodiscard]] static auto between(Span start, Span end, String text) -> Error;

  Error(const Error& other);
  Error(Error&& other) noexcept;
  auto operator=(const Error& other) -> Error&;
  auto operator=(Error&& other) noexcept -> Error&;
  ~Error();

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
  Error();
  Vector<ErrorMessage> messages_;
};

}  // namespace syntax
