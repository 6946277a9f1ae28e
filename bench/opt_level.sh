#!/bin/bash
# Compiles the engine at -O0, -O1, -O2 and -O3 (what build.rs does, serially
# for CPU time and in parallel for wall time), then times the engine's hot
# paths at each level on a generated 400-trait file: best of 10 runs in
# milliseconds, and instructions of one run of both (callgrind; not
# disturbed by other load on the machine).
# usage: bench/opt_level.sh [REPO]   (default: this checkout)
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cxx=${CXX:-c++}
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$repo"
mapfile -t sources < <(grep -v '^#' engine_sources.txt | awk 'NF {print $1}')
python3 bench/gen_traits.py velkan::velkan 400 > "$work/input.rs"
flags=(-std=c++20 -fPIC -ffunction-sections -fdata-sections -fvisibility=hidden -Wall -Wextra
       -Isyntax/include -Isrc -Ibridge)
now() { date +%s.%N; }
cpu() { awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat; }  # clock ticks of this shell and its children
tick=$(getconf CLK_TCK)
printf '%-4s %8s %8s %9s %9s %14s %12s\n' level cpu_s wall_s obj_kib lex_ms bridge_call_ms one_run_Minstr
for level in -O0 -O1 -O2 -O3; do
  dir="$work/$level"; mkdir -p "$dir"
  c0=$(cpu)
  for s in "${sources[@]}"; do "$cxx" "${flags[@]}" "$level" -c "$s" -o "$dir/$(echo "$s" | tr / _).o" 2>>"$work/warnings.log"; done
  c1=$(cpu)
  rm -f "$dir"/*.o
  w0=$(now)
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '"$0" "$@" -c {} -o "'"$dir"'/$(echo {} | tr / _).o"' "$cxx" "${flags[@]}" "$level" 2>>"$work/warnings.log"
  w1=$(now)
  kib=$(du -k -c "$dir"/*.o | tail -1 | cut -f1)
  # The driver lexes its input: the lexer is not part of the crate's engine.
  "$cxx" "${flags[@]}" "$level" bench/opt_driver.cpp syntax/src/token/{lexer,unicode_tables,source_map}.cpp \
    "$dir"/*.o -o "$dir/driver"
  read -r _ _ _ lex _ call < <("$dir/driver" "$work/input.rs")
  instructions=$(VELKAN_BENCH_RUNS=1 valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$dir/driver" "$work/input.rs" 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
  printf '%-4s %8.2f %8.2f %9s %9s %14s %12.1f\n' "$level" "$(echo "($c1 - $c0) / $tick" | bc -l)" \
    "$(echo "$w1 - $w0" | bc -l)" "$kib" "$lex" "$call" "$(echo "$instructions / 1000000" | bc -l)"
done
