#!/bin/bash
# What the cold build's C++ costs, free of the machine's load: builds the
# crate from scratch with a CXX wrapper that counts each compiler run's
# instructions (count_instructions.sh) and prints the total and each unit's,
# in billions, largest first (the largest bounds the build's wall time), plus
# the wall and CPU seconds of the whole cargo build for reference.
# usage: bench/build_instructions.sh [REPO] [debug|release]   (default: this checkout, debug)
set -euo pipefail
count=$(cd "$(dirname "$0")" && pwd)/count_instructions.sh
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
profile=${2:-debug}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/cxx" <<WRAPPER
#!/bin/bash
counts=\$(mktemp "$work/count.XXXXXX")
"$count" "\$counts" ${CXX:-c++} "\$@"; status=\$?
cat "\$counts" >> "$work/instructions"
exit \$status
WRAPPER
chmod +x "$work/cxx"
start=$(date +%s.%N)
/usr/bin/time -f "%U %S" -o "$work/time" env CXX="$work/cxx" CARGO_TARGET_DIR="$work/target" CARGO_INCREMENTAL=0 \
  cargo build --quiet --lib --manifest-path "$repo/Cargo.toml" $([ "$profile" = release ] && echo --release)
wall=$(echo "$(date +%s.%N) - $start" | bc -l)
# The compiler probe is one of the runs: it is part of the build's cost.
sort -rn "$work/instructions" | awk -v wall="$wall" -v cpu="$(awk '{print $1 + $2}' "$work/time")" '
  { total += $1; units = units sprintf(" %.1f", $1 / 1e9) }
  END { printf "compiler %.1f G instructions (runs:%s); cargo build %.2f s wall, %.2f s CPU\n", total / 1e9, units, wall, cpu }'
