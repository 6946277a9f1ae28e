#!/bin/bash
# Cold build time of the velkan crate beside a trivial proc-macro crate that
# has no build script, debug and release, each in a fresh target directory.
# Prints the median of RUNS builds (wall and CPU seconds).
# usage: bench/build_time.sh [REPO] [RUNS]   (default: this checkout, 3)
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/trivial/src"
cat > "$work/trivial/Cargo.toml" <<'TOML'
[package]
name = "trivial"
version = "0.0.0"
edition = "2021"

[lib]
proc-macro = true
TOML
cat > "$work/trivial/src/lib.rs" <<'RS'
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn trivial(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
RS

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# One cold build: "wall cpu" in seconds.
build() {
  local manifest=$1 profile=$2 target="$work/target"
  rm -rf "$target"
  /usr/bin/time -f '%e %U %S' -o "$work/time" \
    cargo build --quiet --offline --lib --manifest-path "$manifest" --target-dir "$target" $profile
  awk '{printf "%.2f %.2f\n", $1, $2 + $3}' "$work/time"
}

printf '%-8s %-8s %8s %8s\n' crate profile wall_s cpu_s
for crate in trivial velkan; do
  manifest="$work/trivial/Cargo.toml"
  [ "$crate" = velkan ] && manifest="$repo/Cargo.toml"
  for profile in debug release; do
    flag=""; [ "$profile" = release ] && flag="--release"
    : > "$work/runs"
    for _ in $(seq "$runs"); do build "$manifest" "$flag" >> "$work/runs"; done
    printf '%-8s %-8s %8s %8s\n' "$crate" "$profile" \
      "$(cut -d' ' -f1 "$work/runs" | median)" "$(cut -d' ' -f2 "$work/runs" | median)"
  done
done
