#!/usr/bin/env bash
# Runs velkan's test suites in order and stops at the first failure.
#
#   ./test.sh               every default suite: fmt, cpp, cargo, clippy,
#                           nightly, oracle, corpus, fuzz
#   ./test.sh cargo         only the named suites, in the order given
#   ./test.sh sanitize      the C++ unit tests under ASan + UBSan (CI runs it)
#
# Environment: JOBS (default: nproc), BUILD_TYPE (default: RelWithDebInfo),
# NIGHTLY=required to fail (rather than skip) the nightly and oracle suites
# when no nightly toolchain is installed.
# A suite is a function suite_<name>; to add one, write the function and, if
# it belongs to the default run, append its name to DEFAULT_SUITES.
set -Eeuo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

DEFAULT_SUITES=(fmt cpp cargo clippy nightly oracle corpus fuzz)
JOBS=${JOBS:-$(nproc)}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}

# Debian packages the suites need; a fresh machine gets the missing ones.
APT_PACKAGES=(cmake make g++ clang clang-format libgtest-dev libbenchmark-dev)

current_step=setup
step() { current_step=$*; printf '\n==> %s\n' "$*"; }
trap 'printf "\n==> FAILED: %s\n" "$current_step" >&2' ERR
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

install_missing_packages() {
  local missing=() pkg
  for pkg in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return
  step "installing ${missing[*]}"
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

require_cargo() {
  if ! command -v cargo >/dev/null && [[ -x $HOME/.cargo/bin/cargo ]]; then
    PATH=$HOME/.cargo/bin:$PATH
  fi
  command -v cargo >/dev/null || die "cargo not found: install a Rust toolchain (rustup, stable)"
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
# build tree of their own. Debug: assertions on, and the quickest to compile.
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

# Programs that need nightly-only language features (tests/nightly/*.rs, each
# with a main that asserts): the macro is built with the nightly toolchain in
# a target directory of its own, then each program is compiled against it
# and run. Skipped when no nightly toolchain is installed, unless
# NIGHTLY=required.
suite_nightly() {
  require_cargo
  if ! rustup run nightly rustc --version >/dev/null 2>&1; then
    [[ ${NIGHTLY:-} != required ]] || die "no nightly toolchain: rustup toolchain install nightly"
    printf 'skipped: no nightly toolchain (rustup toolchain install nightly)\n'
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
  if ! rustc +nightly --version >/dev/null 2>&1; then
    [[ ${NIGHTLY:-} != required ]] || die "no nightly toolchain: rustup toolchain install nightly"
    printf 'skipped: no nightly toolchain (rustup toolchain install nightly)\n'
    return
  fi
  command -v python3 >/dev/null || die "python3 not found (the oracle runner is a Python script)"
  step "cmake build build --target paren-print"
  cmake -S . -B build -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
  cmake --build build -j"$JOBS" --target paren-print
  step "scripts/rustc_oracle.py"
  python3 scripts/rustc_oracle.py --paren-print build/paren-print --jobs "$JOBS"
}

# The parser over the real-world corpus (installed from Debian's packages if
# missing): every file rustc accepts must print back token for token, spans
# included; fewer than CORPUS_MIN_PASS percent passing fails the suite.
suite_corpus() {
  step "scripts/corpus.sh (every file, -j$JOBS)"
  BUILD_DIR=build-corpus JOBS=$JOBS scripts/corpus.sh --jobs "$JOBS" \
    --min-pass "${CORPUS_MIN_PASS:-99.9}"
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
  install_missing_packages
  local start=$SECONDS began
  for suite in "${suites[@]}"; do
    began=$SECONDS
    step "suite $suite"
    "suite_$suite"
    printf '==> suite %s passed in %ds\n' "$suite" $((SECONDS - began))
  done
  printf '\n==> all suites passed (%s) in %ds\n' "${suites[*]}" $((SECONDS - start))
}

main "$@"
