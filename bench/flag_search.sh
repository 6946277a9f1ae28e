#!/bin/bash
# What individual compiler options buy: for each candidate set of options,
# compiles the engine's unity units exactly as build.rs does (the command
# lines of a cargo build, replayed) with the candidate's options added,
# counting the compiler's instructions (count_instructions.sh), then links
# bench/opt_driver.cpp against the objects and counts the instructions of
# one pass of a generated 400-trait file through the bridge (callgrind,
# inclusive cost of velkan_expand). Neither count is
# disturbed by other load on the machine.
#
# usage: bench/flag_search.sh [REPO] < CANDIDATES
# Each line of CANDIDATES: `name: HOT OPTIONS | COLD OPTIONS`, added after
# build.rs's options to the units of hot and of cold code (either side may
# be empty; `#` starts a comment). The first row printed is build.rs as it
# is; the others are relative to it. CXX picks the compiler (default c++),
# JOBS the parallel compiles (default 4).
set -euo pipefail
count=$(cd "$(dirname "$0")" && pwd)/count_instructions.sh
unit_class=$(cd "$(dirname "$0")" && pwd)/unit_class.sh
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cxx=${CXX:-c++}
jobs=${JOBS:-4}
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work: $work" >&2 || trap 'rm -rf "$work"' EXIT
cd "$repo"

# One cargo build, recording each compiler run's arguments (NUL-separated).
cat > "$work/cxx" <<WRAPPER
#!/bin/bash
printf '%s\0' "\$@" > "\$(mktemp "$work/run.XXXXXX")"
exec $cxx "\$@"
WRAPPER
chmod +x "$work/cxx"
CXX="$work/cxx" CARGO_TARGET_DIR="$work/target" CARGO_INCREMENTAL=0 CARGO_BUILD_JOBS=${CARGO_JOBS:-5} \
  cargo build --quiet --lib
mkdir -p "$work/units"
n=0
for run in "$work"/run.*; do
  mapfile -d '' -t args < "$run"
  source=""
  for a in "${args[@]}"; do [[ $a == *engine_unit_*.cpp ]] && source=$a; done
  [ -n "$source" ] || continue
  cp "$source" "$work/units/unit_$n.cpp"
  # The arguments without `-c SOURCE -o OBJECT`.
  kept=()
  for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in -c) ;; -o) i=$((i + 1)) ;; *engine_unit_*.cpp) ;; *) kept+=("${args[i]}") ;; esac
  done
  printf '%s\0' "${kept[@]}" > "$work/units/unit_$n.args"
  "$unit_class" "$repo" "$source" > "$work/units/unit_$n.kind"
  n=$((n + 1))
done
[ "$n" -gt 0 ] || { echo "no engine units in the cargo build" >&2; exit 1; }

# The driver's own code and the lexer it uses are not the crate's engine:
# compiled once, at the hot units' options.
mapfile -d '' -t base_args < "$(grep -l hot "$work"/units/*.kind | head -1 | sed 's/kind$/args/')"
for s in bench/opt_driver.cpp syntax/src/token/{lexer,unicode_tables,source_map}.cpp; do
  "$cxx" "${base_args[@]}" -c "$s" -o "$work/driver_$(basename "$s" .cpp).o"
done
python3 bench/gen_traits.py velkan::velkan 400 > "$work/input.rs"

# measure NAME HOT_OPTIONS COLD_OPTIONS: prints
# `compile_G largest_G engine_M warnings`.
measure() {
  local dir="$work/set_$1" hot_extra cold_extra
  read -r -a hot_extra <<< "$2"
  read -r -a cold_extra <<< "$3"
  mkdir -p "$dir"
  for ((u = 0; u < n; u++)); do
    (
      mapfile -d '' -t args < "$work/units/unit_$u.args"
      if [ "$(cat "$work/units/unit_$u.kind")" = hot ]; then extra=("${hot_extra[@]}"); else extra=("${cold_extra[@]}"); fi
      "$count" "$dir/count_$u" \
        "$cxx" "${args[@]}" "${extra[@]}" -c "$work/units/unit_$u.cpp" -o "$dir/unit_$u.o" 2> "$dir/stderr_$u" \
        || { cat "$dir/stderr_$u" >&2; exit 1; }
    ) &
    while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 0.1; done
  done
  wait
  for ((u = 0; u < n; u++)); do
    [ -f "$dir/unit_$u.o" ] || { echo "0 0 0 failed"; return; }
  done
  # Hot units first, as build.rs archives them: the linker keeps their copies
  # of inline functions.
  local objects=()
  for kind in hot cold; do
    for ((u = 0; u < n; u++)); do
      if [ "$(cat "$work/units/unit_$u.kind")" = "$kind" ]; then objects+=("$dir/unit_$u.o"); fi
    done
  done
  "$cxx" "${objects[@]}" "$work"/driver_*.o -o "$dir/driver"
  VELKAN_BENCH_RUNS=1 valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind" \
    "$dir/driver" "$work/input.rs" > /dev/null 2>&1
  local engine
  engine=$(callgrind_annotate --inclusive=yes "$dir/callgrind" 2> /dev/null |
    awk '$NF ~ /^\?\?\?:velkan_expand$/ || $0 ~ /:velkan_expand \[/ && !done { gsub(",", "", $1); print $1; done = 1 }')
  local compile largest
  compile=$(cat "$dir"/count_* | awk '{ s += $1 } END { printf "%.0f", s }')
  largest=$(cat "$dir"/count_* | sort -n | tail -1)
  echo "$compile $largest $engine $(cat "$dir"/stderr_* | grep -c 'warning' || true)"
}

read -r base_compile base_largest base_engine base_warnings < <(measure base "" "")
printf '%-28s %9s %7s %9s %7s %9s %7s %s\n' set compile_G rel largest_G rel engine_M rel warnings
row() {
  [ "$2" != 0 ] || { printf '%-28s does not compile\n' "$1"; return; }
  awk -v name="$1" -v c="$2" -v l="$3" -v e="$4" -v w="$5" -v bc="$base_compile" -v bl="$base_largest" -v be="$base_engine" \
    'BEGIN { printf "%-28s %9.2f %+6.2f%% %9.2f %+6.2f%% %9.2f %+6.2f%% %s\n", name,
               c / 1e9, (c / bc - 1) * 100, l / 1e9, (l / bl - 1) * 100, e / 1e6, (e / be - 1) * 100, w }'
}
row "build.rs ($n units)" "$base_compile" "$base_largest" "$base_engine" "$base_warnings"
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line == *:* ]] || continue
  name=${line%%:*}
  options=${line#*:}
  hot=${options%%|*}
  cold=""
  [[ $options == *'|'* ]] && cold=${options#*|}
  read -r compile largest engine warnings < <(measure "$(echo "$name" | tr -c 'A-Za-z0-9_\n' _)" "$hot" "$cold" < /dev/null)
  row "$name" "$compile" "$largest" "$engine" "$warnings"
done
