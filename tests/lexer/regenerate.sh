#!/bin/bash
# Rewrites conformance.tokens: what rustc hands a procedural macro for the
# contents of conformance.rs. Needs only rustc (no cargo, no crates).
#   tests/lexer/regenerate.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rustc --edition 2021 --crate-type proc-macro --crate-name oracle \
  -o "$work/liboracle.so" "$here/oracle.rs"
# The macro call takes the first line, so the input starts on line 2.
{ printf 'oracle::dump_tokens!{\n'; cat "$here/conformance.rs"; printf '\n}\nfn main() {}\n'; } \
  > "$work/main.rs"
ORACLE_OUT="$here/conformance.tokens" rustc --edition 2021 \
  --extern oracle="$work/liboracle.so" -o "$work/main" "$work/main.rs"
echo "rustc $(rustc --version | cut -d' ' -f2): conformance.tokens written"
