#!/bin/bash
# Runs the fuzz targets of the native build (tests/native) for longer than the test command
# does, side by side, each from its kept inputs; inputs up to 1 MiB (SCHEMORA_FUZZ_MAX_LEN).
#   tools/fuzz.sh [seconds per target, 600 by default] [target...]
# The targets are listed in build-native/fuzzers.txt. New inputs stay in build-native/fuzz/; an
# input that finds a fault is kept there too, to be mended and then copied to
# tests/fuzz/regressions/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cmake -S "$root/tests/native" -B "$root/build-native" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$root/build-native"
seconds="${1:-600}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || read -r -a targets <"$root/build-native/fuzzers.txt"
pids=()
for target in "${targets[@]}"; do
    "$root/tests/native/run-fuzzer.sh" run "$root/build-native/fuzz_$target" "$root/tests/fuzz" "$target" \
        "$seconds" "${SCHEMORA_FUZZ_MAX_LEN:-1048576}" "$root/build-native/fuzz" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit "$status"
