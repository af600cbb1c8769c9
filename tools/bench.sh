#!/bin/bash
# Builds the benchmark and prints its figures (median of repeated runs, ratio to each bound).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross --target schemora-bench
exec "$root/build/wine-run.sh" "$root/build/bin/schemora-bench.exe" "$@"
