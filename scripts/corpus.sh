#!/usr/bin/env bash
# The corpus round trip: installs the real-world Rust corpus if it is missing,
# builds corpus-roundtrip and runs it over the corpus. Every argument goes to
# the tool (see tools/corpus_roundtrip.cpp), e.g.
#
#   scripts/corpus.sh                          every file, all cores
#   scripts/corpus.sh --sample 10 --jobs 2     every 10th file, on 2 cores
#   scripts/corpus.sh --filter /library/core/ --examples 5
#
# The report goes to build-corpus/corpus-report.txt unless --report is given.
# Environment: VELKAN_CORPUS_DIR (the corpus directory, with verdicts.tsv and
# install.sh; default ../shared/corpus beside the checkout), BUILD_DIR
# (build-corpus), JOBS (build parallelism, default nproc).
#
# Without the corpus directory it prints one line saying how to get it and
# exits with status 77 (test.sh then skips the corpus suite). The corpus's
# files, about 440 Debian packages of Rust sources (70 MB to download,
# 490 MB installed), are installed on first use, as root or through sudo;
# apt's output goes to build-logs/corpus.log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

die() { printf 'corpus.sh: %s\n' "$*" >&2; exit 1; }
# shellcheck source=scripts/packages.sh
source scripts/packages.sh

# Exit status for "no corpus here", which test.sh reports as a skip.
readonly NO_CORPUS=77

find_corpus_dir() {
  local dir=${VELKAN_CORPUS_DIR:-../shared/corpus}
  if [[ ! -f $dir/verdicts.tsv ]]; then
    printf 'corpus.sh: no corpus at %s (no verdicts.tsv): the corpus is the project'"'"'s shared/corpus directory; put it beside the checkout as ../shared/corpus or set VELKAN_CORPUS_DIR to it\n' "$dir" >&2
    exit "$NO_CORPUS"
  fi
  (cd "$dir" && pwd)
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
  local corpus=$1 log
  log=$(setup_log corpus)
  printf 'corpus.sh: installing the corpus: %s Debian packages of Rust sources (apt-get, output in %s)\n' \
    "$(grep -c . "$corpus/allowed-packages.txt")" "$log" >&2
  if run_logged "$log" as_root bash "$corpus/install.sh"; then return; fi
  echo "corpus.sh: install.sh refused; unpacking the allowed packages only" >&2
  local work
  work=$(mktemp -d)
  chmod 755 "$work"  # apt downloads as the _apt user
  # A RETURN trap outlives the function: it clears itself, or it would run
  # again when main returns, with `work` no longer set.
  trap 'rm -rf "$work"; trap - RETURN' RETURN
  # shellcheck disable=SC2046
  apt-get install -s --no-install-recommends rust-web-src $(cat "$corpus/pkgs.txt") |
    awk '/^Inst /{print $2}' | grep -x -F -f "$corpus/allowed-packages.txt" >"$work/packages.txt" ||
    die "no installable corpus packages"
  (cd "$work" && run_logged "$log" xargs -a packages.txt apt-get download) ||
    die "apt-get download failed (see $log)"
  local deb
  for deb in "$work"/*.deb; do as_root dpkg-deb -x "$deb" /; done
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
