#!/usr/bin/env bash
# The corpus round trip: installs the real-world Rust corpus if it is missing,
# builds corpus-roundtrip and runs it over the corpus. Every argument goes to
# the tool (see tools/corpus_roundtrip.cpp), e.g.
#
#   scripts/corpus.sh                          every file, all cores
#   scripts/corpus.sh --sample 10 --jobs 2     every 10th file, as in CI
#   scripts/corpus.sh --filter /library/core/ --examples 5
#
# The report goes to build-corpus/corpus-report.txt unless --report is given.
# Environment: CORPUS_DIR (the shared corpus directory; default ../shared/corpus
# beside the checkout, else /work/shared/corpus), BUILD_DIR (build-corpus),
# JOBS (build parallelism, default nproc).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

die() { printf 'corpus.sh: %s\n' "$*" >&2; exit 1; }

find_corpus_dir() {
  local dir
  for dir in "${CORPUS_DIR:-}" ../shared/corpus /work/shared/corpus; do
    [[ -n $dir && -f $dir/verdicts.tsv ]] && { (cd "$dir" && pwd); return; }
  done
  die "no corpus directory with verdicts.tsv (tried \$CORPUS_DIR, ../shared/corpus, /work/shared/corpus)"
}

corpus_installed() {
  [[ -d /usr/share/cargo/registry ]] && compgen -G '/usr/src/rustc-*/library' >/dev/null
}

# install.sh installs the packages with apt-get, but refuses when apt would
# also pull in packages outside the corpus's allow-list (the dependency
# closure holds a few crates that are deliberately not part of it). The
# corpus is plain source files, so the fallback unpacks exactly the allowed
# packages of the install set, without their maintainer scripts.
install_corpus() {
  local corpus=$1
  [[ $(id -u) -eq 0 ]] || die "the corpus is not installed and installing it needs root (apt-get)"
  echo "corpus.sh: installing the corpus" >&2
  if bash "$corpus/install.sh"; then return; fi
  echo "corpus.sh: install.sh refused; unpacking the allowed packages only" >&2
  local work
  work=$(mktemp -d)
  chmod 755 "$work"  # apt downloads as the _apt user
  trap 'rm -rf "$work"' RETURN
  # shellcheck disable=SC2046
  apt-get install -s --no-install-recommends rust-web-src $(cat "$corpus/pkgs.txt") |
    awk '/^Inst /{print $2}' | grep -x -F -f "$corpus/allowed-packages.txt" >"$work/packages.txt" ||
    die "no installable corpus packages"
  (cd "$work" && xargs -a packages.txt apt-get download -q >/dev/null) ||
    die "apt-get download failed"
  local deb
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" /; done
  corpus_installed || die "the corpus is still missing after unpacking"
}

main() {
  local corpus build=${BUILD_DIR:-build-corpus}
  corpus=$(find_corpus_dir)
  corpus_installed || install_corpus "$corpus"

  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"${JOBS:-$(nproc)}" --target corpus-roundtrip >/dev/null

  local args=(--verdicts "$corpus/verdicts.tsv")
  [[ " $* " == *" --report "* ]] || args+=(--report "$build/corpus-report.txt")
  "$build/corpus-roundtrip" "${args[@]}" "$@"
}

main "$@"
