#!/bin/bash
# Builds Schemora and runs every test: unit and end-to-end tests under Wine (headless, through
# Wine's null graphics driver, in a throwaway prefix) and the page's test in headless Chromium;
# then the platform-free files natively with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer: their unit tests, every kept fuzz input and a bounded run of each
# fuzz target (SCHEMORA_FUZZ_SECONDS, 20 by default; tools/fuzz.sh runs them for longer).
#   tools/test.sh [extra ctest arguments, given to both runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
status=0
cmake --preset cross >/dev/null
cmake --build --preset cross
# As many tests side by side as the machine has cores, eight at the most.
jobs="$(nproc)"
[ "$jobs" -le 8 ] || jobs=8
ctest --preset cross -j "$jobs" "$@" || status=$?

cmake -S tests/native -B build-native -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DSCHEMORA_FUZZ_SECONDS="${SCHEMORA_FUZZ_SECONDS:-20}" >/dev/null
cmake --build build-native
ctest --test-dir build-native --output-on-failure -j "$(nproc)" "$@" || status=$?
exit "$status"
