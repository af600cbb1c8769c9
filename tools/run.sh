#!/bin/bash
# Builds Schemora and starts it under Wine on your display, in your own Wine prefix.
#   tools/run.sh [file.er]
# Without the WebView2 engine it opens the editor in a browser: under Wine that is this machine's
# Chromium, registered in the prefix as Chrome (tools/chromium-app.sh), else the system's default
# browser, through the shell's handler for HTML files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-debian.sh"
cd "$root"
cmake --preset cross >/dev/null
cmake --build --preset cross --target Schemora
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine Mono is not needed; a new prefix would otherwise offer to install it.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=}"
# The fallback's Chrome, in your prefix: tools/chromium-app.sh, which opens the page in this
# machine's Chromium as an application window, with the hand-off of the file.
if command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1; then
    "$root/tools/chromium-app.sh" --register
fi
args=()
if [ $# -ge 1 ]; then args+=("$(winepath -w "$1" 2>/dev/null)"); fi
# Without address-space randomisation, which now and then keeps a Wine process from starting.
exec setarch "$(uname -m)" -R wine "$root/build/bin/Schemora.exe" "${args[@]}"
