#!/bin/bash
# What each source of engine_sources.txt costs g++ inside a unity unit, at
# the level build.rs compiles it at (HOT_LEVEL for the sources marked `hot`,
# COLD_LEVEL for the rest), in the compiler's instructions (perf, not
# disturbed by other load on the machine). Two bounds: the source alone less
# a unit of only the project headers, which pays for all the header code it
# uses (templates instantiated, inline functions emitted), and what it adds
# to one unit of every source of its level, which pays for none of that code
# another source uses too. A unit of a few sources lies between the two;
# their mean, in tenths of a billion, is the list's cost column, which
# build.rs balances its unity units with (the bounds follow it).
# usage: [JOBS=4] bench/unit_costs.sh [REPO]   (default: this checkout)
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$repo"
build_level() {  # NAME: the level build.rs's constant NAME gives
  sed -n "s/^const $1: &str = \"\\(.*\\)\";/\\1/p" build.rs
}
hot=$(build_level HOT_LEVEL)
cold=$(build_level COLD_LEVEL)
[ -n "$hot" ] && [ -n "$cold" ] || { echo "unit_costs.sh: no HOT_LEVEL/COLD_LEVEL in build.rs" >&2; exit 1; }
flags=(-std=c++20 -fPIC -ffunction-sections -fdata-sections -fvisibility=hidden -Wall -Wextra
       -Isyntax/include -Isrc -Ibridge)
instructions() {  # LEVEL FILE: instructions of compiling it
  local counts="$work/perf.$BASHPID"
  perf stat -e instructions:u -x, -o "$counts" "$cxx" "${flags[@]}" "$1" -c "$2" -o /dev/null
  grep instructions "$counts" | cut -d, -f1
}
throttle() { while [ "$(jobs -r | wc -l)" -ge "${JOBS:-4}" ]; do sleep 0.1; done; }
find syntax/include src bridge -name '*.h' | sort | sed "s|.*|#include \"$repo/&\"|" > "$work/headers.cpp"
for class in hot cold; do
  level=$hot; [ $class = cold ] && level=$cold
  grep -v '^#' engine_sources.txt | awk -v class=$class 'NF && ($2 == "hot") == (class == "hot") {print $1}' \
    | sed "s|.*|#include \"$repo/&\"|" > "$work/$class.cpp"
  echo "headers $class $level $(instructions "$level" "$work/headers.cpp")" &
  echo "all $class $level $(instructions "$level" "$work/$class.cpp")" &
  n=0
  while read -r include; do
    n=$((n + 1))
    source=${include#*\"$repo/}
    source=${source%\"}
    grep -vxF "$include" "$work/$class.cpp" > "$work/$class.$n.cpp"
    echo "without $class $level $(instructions "$level" "$work/$class.$n.cpp") $source" &
    throttle
    echo "alone $class $level $(instructions "$level" "$source") $source" &
    throttle
  done < "$work/$class.cpp"
done > "$work/counts"
wait
awk '
  $1 == "headers" { headers[$2] = $4 }
  $1 == "all" { all[$2] = $4 }
  $1 == "without" { without[$5] = $4; class[$5] = $2; level[$5] = $3 }
  $1 == "alone" { alone[$5] = $4 }
  END {
    for (s in without) {
      a = (alone[s] - headers[class[s]]) / 1e8; u = (all[class[s]] - without[s]) / 1e8
      c = (a + u) / 2
      printf "%5d  %-4s %-36s (alone %.1f, in all %.1f)\n", c < 1 ? 1 : c + 0.5, level[s], s, a, u | "sort -rn"
    }
  }' "$work/counts"
