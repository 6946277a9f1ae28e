#include "syntax/error.h"

namespace syntax {

void Error::combine(Error other) {
  for (ErrorMessage& message : other.messages_) {
    messages_.push_back(std::move(message));
  }
}

}  // namespace syntax
