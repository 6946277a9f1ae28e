#!/bin/bash
# What compiling each source of engine_sources.txt costs g++ for its own
# code: the compiler's instructions (perf, not disturbed by other load on
# the machine) for the source alone at -O2, less those of a unit that only
# includes every project header. In tenths of a billion, the unit of the
# list's cost column, which build.rs balances its unity units with.
# usage: bench/unit_costs.sh [REPO] [LEVEL]   (default: this checkout, -O2)
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
level=${2:--O2}
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$repo"
flags=(-std=c++20 -fPIC -ffunction-sections -fdata-sections -fvisibility=hidden -Wall -Wextra
       -Isyntax/include -Isrc -Ibridge "$level")
instructions() {  # FILE: instructions of compiling it
  local counts="$work/perf.$BASHPID"
  perf stat -e instructions:u -x, -o "$counts" "$cxx" "${flags[@]}" -c "$1" -o /dev/null
  grep instructions "$counts" | cut -d, -f1
}
for header in $(find syntax/include src bridge -name '*.h' | sort); do echo "#include \"$repo/$header\""; done \
  > "$work/headers.cpp"
base=$(instructions "$work/headers.cpp")
grep -v '^#' engine_sources.txt | awk 'NF {print $1}' | while read -r source; do
  echo "$(instructions "$source") $source" &
  while [ "$(jobs -r | wc -l)" -ge "$(nproc)" ]; do sleep 0.1; done
done | awk -v base="$base" '{c = ($1 - base) / 1e8; printf "%5d  %s\n", c < 1 ? 1 : c + 0.5, $2}' | sort -rn
