#!/bin/bash
# Stands in for chrome.exe inside Wine: tools/run.sh registers this script in the user's own Wine
# prefix as the Chrome that the program's fallback looks for (App Paths), and Wine starts it as
# the Linux program it is. The fallback passes  --app="file:///C:/.../Schemora.html#apri=..."; the
# Windows file URL becomes the Unix one of the same file (through the prefix's drive links), with
# --app and the fragment kept, and the machine's Chromium opens it as an application window.
#   SCHEMORA_CHROMIUM  the browser to start (default: chromium, or chromium-browser, on PATH)
#   tools/chromium-app.sh --register    writes the registration into $WINEPREFIX (or ~/.wine)
set -euo pipefail
if [ "${1:-}" = "--register" ]; then
    exec setarch "$(uname -m)" -R wine reg add 'HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\chrome.exe' \
        /ve /f /d "$(winepath -w "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")")" </dev/null >/dev/null 2>&1
fi
browser="${SCHEMORA_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
if [ -z "$browser" ]; then
    echo "chromium-app.sh: Chromium not found" >&2
    exit 1
fi
prefix="${WINEPREFIX:-$HOME/.wine}"

# file:///C:/a%20b/c.html -> file:///<prefix>/dosdevices/c:/a%20b/c.html, resolved to the real folder.
unix_url() {
    python3 - "$1" "$prefix" <<'PY'
import os, sys, urllib.parse
url, prefix = sys.argv[1], sys.argv[2]
path = urllib.parse.unquote(url[len("file:///"):], errors="strict")
drive, rest = path[0].lower(), path[2:]
target = os.path.realpath(os.path.join(prefix, "dosdevices", drive + ":") + rest)
print("file://" + urllib.parse.quote(target, safe="/"))
PY
}

args=()
for arg in "$@"; do
    if [[ "$arg" =~ ^--app=file:///[A-Za-z]: ]]; then
        url="${arg#--app=}"
        fragment=""
        if [[ "$url" == *"#"* ]]; then
            fragment="#${url#*#}"
            url="${url%%#*}"
        fi
        arg="--app=$(unix_url "$url")$fragment"
    fi
    args+=("$arg")
done
# Chromium will not run as root with its sandbox, and without it (--no-sandbox) it shows a
# warning bar over the page. As root, the browser runs instead as an ordinary user id of a user
# namespace of its own, mapped to root outside it: it reads and writes the same files, and its
# sandbox works. Only where no such namespace can be made does it run without the sandbox.
if [ "$(id -u)" -eq 0 ]; then
    if unshare --user --map-user=1000 --map-group=1000 true 2>/dev/null; then
        # Its caches where root's are (Chromium would look for the home of user 1000).
        export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
        exec unshare --user --map-user=1000 --map-group=1000 "$browser" "${args[@]}"
    fi
    args=(--no-sandbox "${args[@]}")
fi
exec "$browser" "${args[@]}"
