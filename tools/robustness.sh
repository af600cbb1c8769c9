#!/bin/bash
# Runs more of the host's random scenarios than the test suite does, in a throwaway Wine prefix.
#   tools/robustness.sh [runs per batch, default 200] [seed, default the suite's]
# Eight batches run one after the other; a failure prints its seed, batch, run and scenario.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross --target e2e_tests
prefix="$root/build/wineprefix-robustness-long"
trap '"$root/tools/wineprefix.sh" destroy "$prefix"' EXIT
"$root/tools/wineprefix.sh" recreate "$prefix"
export SCHEMORA_ROBUSTNESS_RUNS="${1:-200}"
[ $# -ge 2 ] && export SCHEMORA_ROBUSTNESS_SEED="$2"
WINEPREFIX="$prefix" "$root/build/wine-run.sh" "$root/build/bin/e2e_tests.exe" --gtest_filter='Batches/HostRobustness.*'
