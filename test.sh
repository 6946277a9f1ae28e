#!/usr/bin/env bash
# Runs velkan's test suites in order and stops at the first failure.
#
#   ./test.sh               every default suite: fmt, cpp, cargo, clippy, msrv,
#                           nightly, oracle, corpus, fuzz
#   ./test.sh cargo         only the named suites, in the order given
#   ./test.sh sanitize      the C++ unit tests under ASan + UBSan (CI runs it)
#
# Before the first suite, the Debian packages the chosen suites need and
# lack are installed (SUITE_PACKAGES; as root, or through sudo; apt's output
# goes to build-logs/apt.log). The corpus suite installs the corpus itself.
#
# Environment: JOBS (default: nproc), BUILD_TYPE (default: RelWithDebInfo),
# VELKAN_CORPUS_DIR (the corpus; default ../shared/corpus beside the
# checkout). NIGHTLY=required, CORPUS=required and MSRV=required fail the
# nightly and oracle, the corpus and the msrv suite when what they need is
# missing, instead of skipping them.
# A suite is a function suite_<name>; to add one, write the function, list
# its Debian packages in SUITE_PACKAGES and, if it belongs to the default
# run, append its name to DEFAULT_SUITES.
set -Eeuo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

DEFAULT_SUITES=(fmt cpp cargo clippy msrv nightly oracle corpus fuzz)
export JOBS=${JOBS:-$(nproc)}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}

# The Debian packages each suite needs (the Rust toolchains come from
# rustup, except the msrv suite's rustc 1.63, which is Debian 12's). Every
# CMake configuration needs GoogleTest; the benchmarks are built when
# Google Benchmark is there.
declare -A SUITE_PACKAGES=(
  [fmt]="clang-format"
  [cpp]="cmake make g++ libgtest-dev libbenchmark-dev"
  [cargo]="g++"
  [clippy]="g++"
  [msrv]="g++ rustc cargo"
  [nightly]="g++"
  [oracle]="cmake make g++ libgtest-dev python3"
  [corpus]="cmake make g++ libgtest-dev"
  [fuzz]="cmake make clang libclang-rt-14-dev libgtest-dev"
  [sanitize]="cmake make g++ libgtest-dev"
)

current_step=setup
step() { current_step=$*; printf '\n==> %s\n' "$*"; }
trap 'printf "\n==> FAILED: %s\n" "$current_step" >&2' ERR
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }
# A suite that cannot run here says why and returns; main reports it skipped.
skip() {
  suite_skipped=1
  printf 'skipped: %s\n' "$*"
}

# shellcheck source=scripts/packages.sh
source scripts/packages.sh

# rustup's cargo and rustc, ahead of Debian's (the msrv suite's) on PATH,
# and new enough for the tests.
require_cargo() {
  if [[ -x $HOME/.cargo/bin/cargo && :$PATH: != :$HOME/.cargo/bin:* ]]; then
    PATH=$HOME/.cargo/bin:$PATH
  fi
  command -v cargo >/dev/null || die "cargo not found: install a Rust toolchain (rustup, stable)"
  local version
  version=$(cargo --version | awk '{print $2}')
  if ! [[ $version =~ ^1\.([0-9]+) ]] || ((BASH_REMATCH[1] < 77)); then
    die "cargo $version is older than the 1.77 the tests need: install a stable toolchain with rustup"
  fi
}

# Configures and builds one CMake tree, then runs its tests with ctest.
# Arguments: build dir, build type, target ("" for all), extra cmake options.
cmake_build_and_test() {
  local dir=$1 type=$2 target=$3
  shift 3
  step "cmake configure $dir (${type}${*:+ $*})"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  step "cmake build $dir${target:+ --target $target} (-j$JOBS)"
  cmake --build "$dir" -j"$JOBS" ${target:+--target "$target"}
  step "ctest $dir"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$JOBS"
}

# Generated C++ (the Unicode tables) is left as its generator writes it.
cxx_sources_to_format() {
  git ls-files -- '*.cpp' '*.h' | grep -v -x 'syntax/src/token/unicode_tables.cpp'
}

# Formatting: the C++ sources against .clang-format, the Rust sources of
# every workspace crate against rustfmt.toml. `./test.sh fmt` with FIX=1
# rewrites them instead of failing.
suite_fmt() {
  require_cargo
  if [[ ${FIX:-} == 1 ]]; then
    cxx_sources_to_format | xargs clang-format -i
    cargo fmt --all
    return
  fi
  step "clang-format --dry-run --Werror"
  cxx_sources_to_format | xargs clang-format --dry-run --Werror
  step "cargo fmt --all --check"
  cargo fmt --all --check
}

# Engine unit tests (GoogleTest) and whatever else CMake builds.
suite_cpp() {
  cmake_build_and_test build "$BUILD_TYPE" ""
}

# The C++ unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, in a
# build tree of their own. Debug: the quickest to compile (the engine checks
# its invariants in every build type, see syntax/check.h).
suite_sanitize() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  cmake_build_and_test build-sanitize Debug velkan_tests -DVELKAN_SANITIZE=ON
}

# Every Rust test crate: the crate's own tests, the integration tests that
# rustc must compile, the compile-fail fixtures; then the example runs.
suite_cargo() {
  require_cargo
  # --no-fail-fast: one failing test crate must not hide the others' results.
  step "cargo test --workspace"
  cargo test --workspace --no-fail-fast
  step "cargo run --example showcase"
  cargo run --quiet --example showcase
}

# Clippy over every target, the tests and the code the macro generates in
# them included; any warning fails.
suite_clippy() {
  require_cargo
  step "cargo clippy --workspace --all-targets"
  cargo clippy --workspace --all-targets --quiet -- -D warnings
}

# The oldest Rust the crate declares (rust-version in Cargo.toml) builds the
# library and a program that uses the macro: Debian 12's rustc and cargo,
# in /usr/bin beside rustup's toolchains, build the crate in a target
# directory of their own, then compile and run examples/showcase.rs against
# it, warnings denied. The tests need a newer Rust and are not built.
# Skipped when /usr/bin/rustc is not that version, unless MSRV=required.
suite_msrv() {
  local want have dir=${CARGO_TARGET_DIR:-target}/msrv
  want=$(sed -n 's/^rust-version = "\(.*\)"$/\1/p' Cargo.toml)
  have=$(/usr/bin/rustc --version 2>/dev/null | awk '{print $2}') || true
  if [[ $have != "$want" && $have != "$want".* ]]; then
    [[ ${MSRV:-} != required ]] || die "no rustc $want in /usr/bin (found '${have:-none}'): apt-get install rustc cargo on Debian 12"
    skip "no rustc $want in /usr/bin (found '${have:-none}'; Debian 12's rustc and cargo packages are $want)"
    return
  fi
  step "cargo $want build --lib (/usr/bin/cargo, rustc $have)"
  RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc CARGO_TARGET_DIR=$dir \
    /usr/bin/cargo build --lib --quiet
  step "rustc $have examples/showcase.rs"
  /usr/bin/rustc --edition 2021 --crate-name showcase -D warnings \
    --extern velkan="$dir/debug/libvelkan.so" -o "$dir/showcase" examples/showcase.rs
  step "run showcase (built by rustc $have)"
  "$dir/showcase" >/dev/null
}

# Programs that need nightly-only language features (tests/nightly/*.rs, each
# with a main that asserts): the macro is built with the nightly toolchain in
# a target directory of its own, then each program is compiled against it
# and run. Skipped when no nightly toolchain is installed, unless
# NIGHTLY=required.
suite_nightly() {
  require_cargo
  if ! rustup run nightly rustc --version >/dev/null 2>&1; then
    [[ ${NIGHTLY:-} != required ]] || die "no nightly toolchain: rustup toolchain install nightly"
    skip "no nightly toolchain (rustup toolchain install nightly)"
    return
  fi
  local dir=${CARGO_TARGET_DIR:-target}/nightly program name
  step "cargo +nightly build --lib"
  CARGO_TARGET_DIR=$dir cargo +nightly build --lib --quiet
  for program in tests/nightly/*.rs; do
    name=$(basename "$program" .rs)
    step "rustc +nightly $program"
    rustc +nightly --edition 2021 --crate-name "$name" \
      --extern velkan="$dir/debug/libvelkan.so" -o "$dir/$name" "$program"
    step "run $name"
    "$dir/$name"
  done
}

# The parser against the compiler: rustc must read each snippet of
# tests/oracle/snippets.txt as our parser does (scripts/rustc_oracle.py).
# Skipped when no nightly toolchain is installed (the check uses rustc's
# -Z options), unless NIGHTLY=required.
suite_oracle() {
  require_cargo
  if ! rustc +nightly --version >/dev/null 2>&1; then
    [[ ${NIGHTLY:-} != required ]] || die "no nightly toolchain: rustup toolchain install nightly"
    skip "no nightly toolchain (rustup toolchain install nightly)"
    return
  fi
  command -v python3 >/dev/null || die "python3 not found (the oracle runner is a Python script)"
  step "cmake build build --target paren-print"
  cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
  cmake --build build -j"$JOBS" --target paren-print
  step "scripts/rustc_oracle.py"
  python3 scripts/rustc_oracle.py --paren-print build/paren-print --jobs "$JOBS"
}

# The parser over the real-world corpus (its files installed from Debian's
# packages if missing): every file rustc accepts must print back token for
# token, spans included; fewer than CORPUS_MIN_PASS percent passing fails
# the suite. Without the corpus directory scripts/corpus.sh says in one line
# how to get it, and the suite is skipped unless CORPUS=required.
suite_corpus() {
  step "scripts/corpus.sh (every file, -j$JOBS)"
  local status=0
  BUILD_DIR=build-corpus scripts/corpus.sh --jobs "$JOBS" \
    --min-pass "${CORPUS_MIN_PASS:-99.9}" || status=$?
  if [[ $status -eq 77 && ${CORPUS:-} != required ]]; then
    skip "no corpus"
    return
  fi
  return "$status"
}

# A short run of each fuzz target (FUZZ_SECONDS each, default 60): no crash,
# hang, leak or failed round-trip check.
suite_fuzz() {
  step "scripts/fuzz.sh ${FUZZ_SECONDS:-60}"
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
}

main() {
  local suites=("$@") suite
  [[ ${#suites[@]} -gt 0 ]] || suites=("${DEFAULT_SUITES[@]}")
  for suite in "${suites[@]}"; do
    declare -F "suite_$suite" >/dev/null || die "unknown suite '$suite'"
  done
  local packages=()
  for suite in "${suites[@]}"; do
    # shellcheck disable=SC2206  # the lists are words
    packages+=(${SUITE_PACKAGES[$suite]:-})
  done
  mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u | grep .)
  install_packages "${packages[@]}"
  local start=$SECONDS began skipped=()
  for suite in "${suites[@]}"; do
    began=$SECONDS suite_skipped=0
    step "suite $suite"
    "suite_$suite"
    if [[ $suite_skipped -eq 1 ]]; then
      printf '==> suite %s skipped\n' "$suite"
      skipped+=("$suite")
    else
      printf '==> suite %s passed in %ds\n' "$suite" $((SECONDS - began))
    fi
  done
  printf '\n==> all suites passed (%s) in %ds%s\n' "${suites[*]}" $((SECONDS - start)) \
    "${skipped[*]:+; skipped: ${skipped[*]}}"
}

main "$@"
