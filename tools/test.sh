#!/bin/bash
# Builds Schemora and runs every test: unit and end-to-end tests under Wine (headless, through
# Wine's null graphics driver, in a throwaway prefix) and the page's test in headless Chromium.
#   tools/test.sh [extra ctest arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross
ctest --preset cross "$@"
