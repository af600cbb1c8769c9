#!/bin/bash
# Builds the benchmarks and prints their figures: the program's (median of repeated runs, ratio to
# each bound), then the editor page's in headless Chromium (bench/page.mjs) and the translation's in
# Node (bench/traduzione.mjs). The program's runs in a
# throwaway Wine prefix of its own, whose server and system processes are stopped, and the prefix
# removed, when it ends, as the tests' cleanup does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross --target schemora-bench page-container
export WINEPREFIX="$root/build/bench-wineprefix"
trap '"$root/tools/wineprefix.sh" destroy "$WINEPREFIX"' EXIT
"$root/tools/wineprefix.sh" recreate "$WINEPREFIX"
"$root/build/wine-run.sh" "$root/build/bin/schemora-bench.exe" "$@"
SCHEMORA_PAGE="$root/build/generated/editor.html" node "$root/bench/page.mjs"
node "$root/bench/traduzione.mjs"
