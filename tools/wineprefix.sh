#!/bin/bash
# Throwaway Wine prefixes for the tests.
#   wineprefix.sh create   PREFIX   clone the cached template into PREFIX (builds the template once)
#   wineprefix.sh recreate PREFIX   destroy, then create
#   wineprefix.sh destroy  PREFIX   stop its server and remove it
# The template lives under ${WINE_TEMPLATE_DIR:-~/.cache/schemora-wine}, keyed by Wine's version.
# Everything long-lived is started with its standard streams on /dev/null: wineserver and the
# system processes keep inherited pipes open, which would make ctest wait for them.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
action="${1:?usage: wineprefix.sh create|recreate|destroy PREFIX}"
prefix="${2:?usage: wineprefix.sh create|recreate|destroy PREFIX}"
# Wine needs an absolute prefix path.
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset DISPLAY_FOR_WINE || true

version="$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_')"
cache="${WINE_TEMPLATE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/schemora-wine}"
template="$cache/template-$version"

# Wine processes run without address-space randomisation, as the tests do (cmake/wine-run.sh.in):
# a randomised layout now and then takes the addresses that Wine must reserve, and the process
# dies at start.
norandom() {
    setarch "$(uname -m)" -R "$@"
}

build_template() {
    mkdir -p "$cache"
    local work="$template.tmp.$$"
    rm -rf "$work"
    mkdir -p "$work"
    WINEPREFIX="$work" norandom wineboot -i </dev/null >/dev/null 2>&1
    WINEPREFIX="$work" norandom wine regedit /S "$(WINEPREFIX="$work" winepath -w "$here/wine-test-settings.reg" 2>/dev/null)" \
        </dev/null >/dev/null 2>&1
    WINEPREFIX="$work" wineserver -w
    # New prefixes link Documents, Desktop and the like to $HOME; tests must not write there.
    local users="$work/drive_c/users"
    for profile in "$users"/*; do
        [ -d "$profile" ] || continue
        for entry in "$profile"/* "$profile"/AppData/Roaming/Microsoft/Windows/Templates; do
            if [ -L "$entry" ]; then rm -f "$entry"; mkdir -p "$entry"; fi
        done
    done
    rm -rf "$template"
    mv "$work" "$template"
}

create() {
    mkdir -p "$cache"
    (
        flock 9
        [ -f "$template/system.reg" ] || build_template 9>&-
    ) 9>"$cache/lock"
    rm -rf "$prefix"
    mkdir -p "$prefix"
    (cd "$template" && tar --exclude=./drive_c/windows/system32 -cf - .) | (cd "$prefix" && tar -xf -)
    cp -al "$template/drive_c/windows/system32" "$prefix/drive_c/windows/system32"
    export WINEPREFIX="$prefix"
    norandom wineserver -p </dev/null >/dev/null 2>&1
    if [ "${WINE_TEST_GRAPHICS:-null}" = null ]; then
        norandom wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    fi
    # Starts services, explorer and the rest with detached streams, before any test runs.
    norandom wine rundll32.exe </dev/null >/dev/null 2>&1 || true
    # A process that keeps the desktop in use, so that explorer.exe, started here with detached
    # streams, is never started again by a test whose streams ctest reads (tests/doubles/desktop_keeper.cpp).
    if [ -n "${SCHEMORA_DESKTOP_KEEPER:-}" ]; then
        (norandom wine "$SCHEMORA_DESKTOP_KEEPER" </dev/null >/dev/null 2>&1 &)
    fi
}

destroy() {
    if [ -f "$prefix/system.reg" ]; then
        WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
        WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
    fi
    rm -rf "$prefix"
}

case "$action" in
    create) create ;;
    recreate) destroy; create ;;
    destroy) destroy ;;
    *) echo "unknown action: $action" >&2; exit 2 ;;
esac
