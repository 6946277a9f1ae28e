# Sourced by the scripts that count instructions with perf. Where the kernel
# or the hypervisor gives no hardware counters, perf prints "<not supported>"
# instead of a count, and every figure would read as zero: stop instead.
if ! perf stat -e instructions:u -x, true 2>&1 | grep -q '^[0-9]'; then
  echo "$0: perf cannot count instructions on this machine" \
    "(see: perf stat -e instructions:u true)" >&2
  exit 1
fi
