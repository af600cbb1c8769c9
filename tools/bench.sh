#!/bin/bash
# Builds the benchmarks and prints their figures: the program's (median of repeated runs, ratio to
# each bound, and where the start's time goes), then the editor page's in headless Chromium
# (bench/page.mjs), built also without the layout library for the start's comparison, and the
# translation's in Node (bench/traduzione.mjs). The program's runs in a
# throwaway Wine prefix of its own, whose server and system processes are stopped, and the prefix
# removed, when it ends, as the tests' cleanup does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross --target schemora-bench page-container
# The same page without the layout library, for the start's comparison.
node "$root/page/build.mjs" --senza-disposizione "$root/build/generated/editor-senza-disposizione.html"
export WINEPREFIX="$root/build/bench-wineprefix"
trap '"$root/tools/wineprefix.sh" destroy "$WINEPREFIX"' EXIT
"$root/tools/wineprefix.sh" recreate "$WINEPREFIX"
"$root/build/wine-run.sh" "$root/build/bin/schemora-bench.exe" "$@"
SCHEMORA_PAGE="$root/build/generated/editor.html" \
    SCHEMORA_PAGE_SENZA="$root/build/generated/editor-senza-disposizione.html" \
    SCHEMORA_CONTAINER="$root/build/generated/editor.erx" node "$root/bench/page.mjs"
# The translation imports the file reader, whose compiled check the build makes; the hook makes it too.
node --import "$root/tests/traduzione/moduli.mjs" "$root/bench/traduzione.mjs"
