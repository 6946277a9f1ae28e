#!/bin/bash
# What the expansion would cost with an engine that costs next to nothing:
# the bound on what any change to the engine can give. A copy of this
# checkout gets bench/engine_floor.patch, which wraps the engine entry of
# src/bridge.rs: with VELKAN_RECORD=FILE set it appends each invocation's
# output to FILE, with VELKAN_REPLAY=FILE it hands back the recorded output
# of an invocation with the same input instead of calling the engine (the
# rest of the bridge, flattening and rebuilding, runs as it always does).
# The script records the async crate of ../shared/bench-anchors' expansion
# benchmark once, in the directory expand.py then works in (which reuses
# that build), and runs expand.py PAIRS times with the real engine and with
# the replay, alternately, printing each run's figures. The patch stops
# applying when the engine entry of src/bridge.rs moves: make it again then
# (git diff of a checkout with the replay module added).
# usage: bench/engine_floor.sh [--opt] [PAIRS]   (default: 2 pairs)
set -euo pipefail
opt=""
if [ "${1:-}" = --opt ]; then opt=--opt; shift; fi
pairs=${1:-2}
repo=$(cd "$(dirname "$0")/.." && pwd)
anchors=$repo/../shared/bench-anchors
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/velkan"
(cd "$repo" && git ls-files -co --exclude-standard | grep -v '^target' | tar -cf - -T -) | tar -xf - -C "$work/velkan"
(cd "$work/velkan" && patch -s -p1 < "$repo/bench/engine_floor.patch")

# One build of the async crate records every invocation's output, with the
# environment expand.py builds in.
python3 "$anchors/gen_input.py" "$work/expand" "$work/velkan" 400 > /dev/null
(cd "$work/expand" && CARGO_INCREMENTAL=0 RUSTC_BOOTSTRAP=1 \
  VELKAN_RECORD="$work/outputs.bin" cargo check -q -p async400 --features v_velkan)

for pair in $(seq "$pairs"); do
  for mode in real replay; do
    echo "== $mode engine, pair $pair"
    if [ $mode = replay ]; then export VELKAN_REPLAY="$work/outputs.bin"; else unset VELKAN_REPLAY; fi
    python3 "$anchors/expand.py" "$work/velkan" --sizes 400 --rounds 5 $opt --work "$work/expand" |
      grep -E "v_|rewrite|passthrough|load"
  done
done
