#!/bin/bash
# Builds the benchmarks and prints their figures: the program's (median of repeated runs, ratio to
# each bound), then the editor page's in headless Chromium (bench/page.mjs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross --target schemora-bench page-container
"$root/build/wine-run.sh" "$root/build/bin/schemora-bench.exe" "$@"
SCHEMORA_PAGE="$root/build/generated/editor.html" node "$root/bench/page.mjs"
