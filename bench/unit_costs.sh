#!/bin/bash
# What each source of engine_sources.txt costs g++ inside a unity unit, with
# the options build.rs compiles it with (those of hot code for the sources
# marked `hot`, of cold code for the rest), in the compiler's instructions
# (count_instructions.sh, not disturbed by the load). Two bounds: the source
# alone less a unit of only the project headers, which pays for all the
# header code it uses (templates instantiated, inline functions emitted), and
# what it adds to one unit of every source of its level, which pays for none
# of that code another source uses too. A unit of a few sources lies between
# the two; their mean, in tenths of a billion, is the list's cost column,
# which build.rs balances its unity units with (the bounds follow it). The
# flags of each level are those build.rs gives its units, read off a build of
# the crate whose compiler only notes them (and compiles an empty unit).
# usage: [JOBS=4] bench/unit_costs.sh [REPO]   (default: this checkout)
set -euo pipefail
count=$(cd "$(dirname "$0")" && pwd)/count_instructions.sh
unit_class=$(cd "$(dirname "$0")" && pwd)/unit_class.sh
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$repo"
: > "$work/empty.cpp"
cat > "$work/cxx" <<WRAPPER
#!/bin/bash
unit=
for arg in "\$@"; do case \$arg in */engine_unit_*.cpp) unit=\$arg;; esac; done
[ -n "\$unit" ] || exec $cxx "\$@"
class=\$("$unit_class" "$repo" "\$unit")
args=()
for arg in "\$@"; do [ "\$arg" = "\$unit" ] && arg=$work/empty.cpp; args+=("\$arg"); done
echo "\$class \$(printf '%q ' "\$@")" >> "$work/commands"
exec $cxx "\${args[@]}"
WRAPPER
chmod +x "$work/cxx"
CXX="$work/cxx" CARGO_TARGET_DIR="$work/target" CARGO_INCREMENTAL=0 \
  cargo build --quiet --lib --manifest-path "$repo/Cargo.toml" 2>/dev/null || true
flags_of() {  # CLASS: the flags build.rs compiles a unit of that class with, into `flags`
  local line
  line=$(grep -m1 "^$1 " "$work/commands" | cut -d' ' -f2-) || { echo "unit_costs.sh: no $1 unit built" >&2; exit 1; }
  eval "local command=($line)"
  flags=()
  local skip=0 arg
  for arg in "${command[@]}"; do
    if [ $skip = 1 ]; then skip=0; continue; fi
    case $arg in -c|-o) skip=1;; *) flags+=("$arg");; esac
  done
}
flags_of hot; hot_flags=("${flags[@]}")
flags_of cold; cold_flags=("${flags[@]}")
instructions() {  # CLASS FILE: instructions of compiling it as build.rs compiles that class
  local counts="$work/count.$BASHPID"
  if [ "$1" = hot ]; then flags=("${hot_flags[@]}"); else flags=("${cold_flags[@]}"); fi
  "$count" "$counts" $cxx "${flags[@]}" -c "$2" -o /dev/null
  cat "$counts"
}
throttle() { while [ "$(jobs -r | wc -l)" -ge "${JOBS:-4}" ]; do sleep 0.1; done; }
find syntax/include src bridge -name '*.h' | sort | sed "s|.*|#include \"$repo/&\"|" > "$work/headers.cpp"
for class in hot cold; do
  if [ $class = hot ]; then flags=("${hot_flags[@]}"); else flags=("${cold_flags[@]}"); fi
  level=$(printf '%s\n' "${flags[@]}" | grep '^-O' | tail -1)
  grep -v '^#' engine_sources.txt | awk -v class=$class 'NF && ($2 == "hot") == (class == "hot") {print $1}' \
    | sed "s|.*|#include \"$repo/&\"|" > "$work/$class.cpp"
  echo "headers $class $level $(instructions $class "$work/headers.cpp")" &
  echo "all $class $level $(instructions $class "$work/$class.cpp")" &
  n=0
  while read -r include; do
    n=$((n + 1))
    source=${include#*\"$repo/}
    source=${source%\"}
    grep -vxF "$include" "$work/$class.cpp" > "$work/$class.$n.cpp"
    echo "without $class $level $(instructions $class "$work/$class.$n.cpp") $source" &
    throttle
    echo "alone $class $level $(instructions $class "$source") $source" &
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
