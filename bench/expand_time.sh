#!/bin/bash
# Expansion cost of velkan against an identity proc macro (one that returns
# its input), on a generated crate with 400 annotated traits and 400 impls of
# 8 methods each. Reports medians of RUNS runs of:
#   - macro_expand_crate of `cargo +nightly rustc -- -Ztime-passes`,
#   - the wall time of a whole `cargo +nightly check` of the crate,
# with macros built as cargo builds them by default (unoptimised Rust side;
# the C++ engine is always optimised) and with optimised macros
# (CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL=3).
# usage: bench/expand_time.sh [REPO] [RUNS]   (default: this checkout, 5)
#   PASSTHROUGH=1 replaces the macro's entry by one that returns the item
#   unchanged, so that only the token bridge is measured.
set -euo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
runs=${2:-5}
bench=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${PASSTHROUGH:-0}" = 1 ]; then
  mkdir -p "$work/velkan"
  (cd "$repo" && git ls-files -co --exclude-standard | grep -v '^target' | tar -cf - -T -) | tar -xf - -C "$work/velkan"
  cat > "$work/velkan/src/lib.cpp" <<'CPP'
#include "lib.h"
namespace velkan {
auto velkan(syntax::TokenSlice, syntax::TokenSlice item, syntax::Arena&) -> syntax::TokenStream {
  syntax::TokenStream out;
  out.append(item);
  return out;
}
}  // namespace velkan
CPP
  repo="$work/velkan"
fi

mkdir -p "$work/identity/src"
cat > "$work/identity/Cargo.toml" <<'TOML'
[package]
name = "identity"
version = "0.0.0"
edition = "2021"

[lib]
proc-macro = true
TOML
cat > "$work/identity/src/lib.rs" <<'RS'
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn identity(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
RS

user_crate() {  # name dependency-line attribute
  mkdir -p "$work/$1/src"
  printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\n\n[dependencies]\n%s\n' "$1" "$2" \
    > "$work/$1/Cargo.toml"
  python3 "$bench/gen_traits.py" "$3" 400 > "$work/$1/src/lib.rs"
}
user_crate with_velkan "velkan = { path = \"$repo\" }" velkan::velkan
user_crate with_identity 'identity = { path = "../identity" }' identity::identity

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# measure CRATE OPT_LEVEL: "expand_s check_s"
measure() {
  local manifest="$work/$1/Cargo.toml" target="$work/target-$1-$2"
  export CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL=$2
  cargo +nightly check --quiet --offline --manifest-path "$manifest" --target-dir "$target"
  : > "$work/expand"; : > "$work/check"
  for _ in $(seq "$runs"); do
    touch "$work/$1/src/lib.rs"
    cargo +nightly rustc --quiet --offline --profile=check --lib --manifest-path "$manifest" \
        --target-dir "$target" -- -Ztime-passes 2>&1 \
      | sed -n 's/^time: *\([0-9.]*\);.*macro_expand_crate$/\1/p' >> "$work/expand"
    touch "$work/$1/src/lib.rs"
    /usr/bin/time -f '%e' -a -o "$work/check" \
      cargo +nightly check --quiet --offline --manifest-path "$manifest" --target-dir "$target"
  done
  echo "$(median < "$work/expand") $(median < "$work/check")"
}

printf '%-10s %-9s %10s %8s\n' macros crate expand_s check_s
for opt in 0 3; do
  label=$([ $opt = 0 ] && echo default || echo optimised)
  read -r ve vc < <(measure with_velkan $opt)
  read -r ie ic < <(measure with_identity $opt)
  printf '%-10s %-9s %10s %8s\n' "$label" identity "$ie" "$ic"
  printf '%-10s %-9s %10s %8s\n' "$label" velkan "$ve" "$vc"
  printf '%-10s %-9s %9.2fx %7.2fx\n' "$label" ratio "$(echo "$ve / $ie" | bc -l)" "$(echo "$vc / $ic" | bc -l)"
done
