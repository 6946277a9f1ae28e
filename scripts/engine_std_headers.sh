#!/bin/bash
# Fails when a source or header of the engine includes a standard header
# beyond the cheap ones. The crate's build compiles the engine as a few unity
# units, and each of them parses every header again: <vector>, <string>,
# <optional> and the like cost 0.1-0.6 s of CPU per unit each (g++ 12,
# -O2), where the engine's own headers together cost about 0.2 s. The engine has its own containers and text
# types (syntax/vector.h, string.h, string_view.h, optional.h, slice.h) and
# type traits (syntax/traits.h; <type_traits> alone costs each unit about 60 M
# compiler instructions);
# tests, tools and benchmarks may include anything.
# usage: scripts/engine_std_headers.sh [REPO]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
allowed='cstddef|cstdint|cstring|cassert|new|initializer_list|stddef.h|stdint.h'
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' \
  --include='*.h' --include='*.cpp' --include='*.def' \
  syntax/include syntax/src src bridge |
  grep -vE "<($allowed)>" || true)
if [ -n "$found" ]; then
  echo "standard headers the engine must not include (use the syntax/ types):"
  echo "$found"
  exit 1
fi
# The engine's headers, which every unit parses, take sizes and fixed-width
# integers from syntax/integers.h; only a source may still include these.
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(cstddef|cstdint|stddef\.h|stdint\.h)>' \
  --include='*.h' --include='*.def' syntax/include syntax/src src || true)
if [ -n "$found" ]; then
  echo "the engine's headers take their integer types from syntax/integers.h:"
  echo "$found"
  exit 1
fi
