#!/bin/bash
# Installs everything the build and the tests need on Debian 12: the MinGW-w64 cross toolchain,
# CMake and Ninja, a compiler for the build machine's own tools, GoogleTest's sources, Wine,
# Python and Chromium (the page's browser test), and clang with its sanitizer and libFuzzer
# runtimes (the native build of the platform-free files). Safe to run again; installs only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ make
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    googletest
    wine wine64
    python3
    chromium
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
