#!/bin/bash
# Installs everything the build and the tests need on Debian 12: the MinGW-w64 cross toolchain,
# CMake and Ninja, a compiler for the build machine's own tools, GoogleTest's sources, Wine,
# Python, Chromium and SQLite (the page's browser tests), PostgreSQL and MariaDB (servers that the
# SQL tests start in temporary folders), Node.js and the page's npm modules (from
# page/package-lock.json), and clang with its sanitizer and libFuzzer runtimes (the native build of
# the platform-free files). Safe to run again; installs only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ make
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    googletest
    wine wine64
    python3
    chromium sqlite3 postgresql mariadb-server
    nodejs xz-utils
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# Debian's nodejs comes without npm (NodeSource's includes it).
command -v npm >/dev/null 2>&1 || dpkg-query -W -f='${Status}' npm 2>/dev/null | grep -q 'install ok installed' || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
fi

# The page's modules (esbuild, elkjs, playwright-core), exactly as locked; again only when the
# lockfile changed since the last install.
page="$(cd "$(dirname "$0")/.." && pwd)/page"
if ! cmp -s "$page/package-lock.json" "$page/node_modules/.installed-lock.json"; then
    (cd "$page" && npm ci --no-audit --no-fund --loglevel=error >&2)
    cp "$page/package-lock.json" "$page/node_modules/.installed-lock.json"
fi
