// An indented dump of a node and everything below it, one field per line,
// for tests and tools: the structure the parser gave the tokens. Not part of
// the macro: the crate's build leaves it out.
#pragma once

#include "syntax/string.h"
#include "syntax/tree.h"

namespace syntax {

[[nodiscard]] auto dump(const Node& node) -> String;

}  // namespace syntax
