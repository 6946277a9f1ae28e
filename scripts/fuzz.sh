#!/bin/bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for SECONDS (default 60), starting from the seeds in fuzz/corpus/ and the
# inputs that once failed in fuzz/crashes/. Fails when a target finds a
# crash, a leak, a timeout or a failed check; the input that failed is kept
# under ARTIFACTS (default BUILD/fuzz-artifacts). parse_fuzz reads `$( ... )`
# in its input as an invisible group (fuzz/invisible_groups.h), the way a
# macro_rules! fragment reaches the macro.
#
# usage: scripts/fuzz.sh [SECONDS]
# env:   VELKAN_FUZZ_BUILD      build directory (default build-fuzz)
#        JOBS                   build parallelism (default nproc)
#        VELKAN_FUZZ_ARTIFACTS  where failing inputs go
#        VELKAN_FUZZ_TARGETS    targets to run (default "lex_fuzz parse_fuzz")
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${VELKAN_FUZZ_BUILD:-$repo/build-fuzz}
artifacts=${VELKAN_FUZZ_ARTIFACTS:-$build/fuzz-artifacts}
targets=${VELKAN_FUZZ_TARGETS:-lex_fuzz parse_fuzz}

CXX=${CXX:-clang++} cmake -S "$repo" -B "$build" -DVELKAN_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target $targets >/dev/null

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for target in $targets; do
  # New inputs go to a scratch corpus, never into the seeds of the checkout.
  mkdir -p "$work/$target"
  echo "== $target: ${seconds}s"
  # fuzz/crashes holds inputs that once failed: they run first, every time.
  if ! "$build/$target" "$work/$target" "$repo/fuzz/corpus" "$repo/fuzz/crashes" \
      -dict="$repo/fuzz/rust.dict" -max_total_time="$seconds" \
      -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" 2>"$work/$target.log"; then
    status=1
    grep -E "^parse_fuzz:|ERROR|SUMMARY|Test unit written" "$work/$target.log" || true
    tail -n 40 "$work/$target.log"
    echo "== $target FAILED (inputs under $artifacts)"
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$work/$target.log" || true
    echo "== $target ok"
  fi
done
exit "$status"
