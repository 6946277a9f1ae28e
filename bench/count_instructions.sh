#!/bin/bash
# Runs a command and writes the user-space instructions it and its children
# executed, one number, to FILE; exits with the command's status. Counted by
# perf where the machine gives hardware counters, otherwise by cachegrind
# (about fifty times slower, the same count within a fraction of a percent);
# neither is disturbed by other load on the machine.
# usage: bench/count_instructions.sh FILE COMMAND [ARG ...]
set -uo pipefail
file=$1
shift
if perf stat -e instructions:u -x, true 2>&1 | grep -q '^[0-9]'; then
  perf stat -e instructions:u -x, -o "$file.perf" "$@"
  status=$?
  grep instructions "$file.perf" | cut -d, -f1 > "$file"
  rm -f "$file.perf"
else
  valgrind --tool=cachegrind --cache-sim=no --trace-children=yes \
    --cachegrind-out-file=/dev/null --log-file="$file.cachegrind.%p" "$@"
  status=$?
  cat "$file".cachegrind.* | sed -n 's/.*I *refs: *//p' | tr -d , |
    awk '{ s += $1 } END { printf "%.0f\n", s }' > "$file"
  rm -f "$file".cachegrind.*
fi
exit $status
