#!/bin/bash
# Runs one libFuzzer target of the native build from its kept inputs: the seeds in
# tests/fuzz/corpus/<name>/ and the inputs that once found a fault, tests/fuzz/regressions/<name>/.
#   run-fuzzer.sh replay <fuzzer> <tests/fuzz> <name>
#       every kept input once
#   run-fuzzer.sh run <fuzzer> <tests/fuzz> <name> <seconds> <max_len> <work folder>
#       a run of that many seconds; new inputs go to <work folder>/<name>/corpus, never into the
#       repository, and an input that fails to <work folder>/<name>/artifacts
set -euo pipefail
mode=$1 fuzzer=$2 fuzz_dir=$3 name=$4
kept=()
for folder in "$fuzz_dir/corpus/$name" "$fuzz_dir/regressions/$name"; do
    [ -d "$folder" ] && kept+=("$folder")
done
if [ ${#kept[@]} -eq 0 ]; then
    echo "run-fuzzer: no kept inputs for $name under $fuzz_dir" >&2
    exit 1
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

case "$mode" in
replay)
    exec "$fuzzer" -runs=0 "${kept[@]}"
    ;;
run)
    seconds=$5 max_len=$6 work="$7/$name"
    mkdir -p "$work/corpus" "$work/artifacts"
    log="$work/last-run.log"
    status=0
    "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" "${kept[@]}" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    corpus=$(find "$work/corpus" -type f | wc -l)
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzz $name: FAULT after ${runs:-?} inputs; the input is in $work/artifacts/:" \
             "mend the fault and keep the input in tests/fuzz/regressions/$name/" >&2
        exit "$status"
    fi
    echo "fuzz $name: ${runs:-?} inputs in $seconds s, no fault; $corpus inputs in the working corpus ($work/corpus)"
    ;;
*)
    echo "usage: run-fuzzer.sh replay|run <fuzzer> <tests/fuzz> <name> [seconds max_len work]" >&2
    exit 2
    ;;
esac
