# shellcheck shell=bash
# Installing Debian packages, shared by test.sh and scripts/corpus.sh (source
# it; the caller defines `die`). apt-get runs as root: directly when the
# script already is root, through sudo otherwise. Its output goes to a log
# file; the terminal gets one line, or the log's last lines when it fails.
#
# Environment: VELKAN_LOG_DIR (default build-logs, in the checkout).

# Runs a command as root: as it is when we are root, through sudo otherwise.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "'$*' needs root: run as root, or install sudo"
  fi
}

# The log file for one kind of setup output, its directory created.
setup_log() {
  local dir=${VELKAN_LOG_DIR:-build-logs}
  mkdir -p "$dir"
  printf '%s/%s.log' "$(cd "$dir" && pwd)" "$1"
}

# Runs a command with its output appended to LOG; on failure prints the
# log's last lines and returns the command's status.
run_logged() {
  local log=$1 status=0
  shift
  printf '\n### %s: %s\n' "$(date -u +%FT%TZ)" "$*" >>"$log"
  "$@" >>"$log" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    printf 'failed: %s; the last lines of %s:\n' "$*" "$log" >&2
    tail -n 20 "$log" >&2
  fi
  return "$status"
}

# The packages of the arguments that dpkg does not list as installed.
missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      printf '%s\n' "$pkg"
  done
}

# Installs the given packages (without their recommendations) that are
# missing: apt-get update, then apt-get install, both into the apt log.
install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [[ ${#missing[@]} -gt 0 ]] || return 0
  local log
  log=$(setup_log apt)
  printf 'installing Debian packages: %s (apt-get, output in %s)\n' "${missing[*]}" "$log"
  if ! run_logged "$log" as_root apt-get update -q ||
    ! run_logged "$log" as_root env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    die "installing ${missing[*]} failed (see $log)"
  fi
}
