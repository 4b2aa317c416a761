#!/usr/bin/env bash
# Installs the Debian 12 packages that a purpose needs, when they are missing.
# Usage: scripts/deps.sh build|run|test|fuzz ...
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-webengine-dev libgl-dev libssl-dev
    zlib1g-dev libarchive-dev)
run_packages=(libarchive13 xvfb xauth x11-apps imagemagick fonts-noto-cjk xdotool nginx-light curl)
test_packages=(googletest libgtest-dev nginx-light clang-format xvfb xauth imagemagick fonts-noto-cjk
    util-linux iproute2 curl x11-xserver-utils xdg-user-dirs
    # The operator's walkthrough (docs/walkthrough.md), which a test runs as written, packs with zip.
    zip
    # Windows test programs and the Windows game client under Wine: wine and wine64 only, never wine32
    # (these kernels run no 32-bit programs, and with wine32 the wine command fails even for 64-bit ones).
    # The posix thread model of mingw-w64 (std::thread), and the i686 compiler for the 32-bit build.
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine wine64)
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)

wanted=()
for purpose in "$@"; do
    case "$purpose" in
    build) wanted+=("${build_packages[@]}") ;;
    run) wanted+=("${run_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    fuzz) wanted+=("${fuzz_packages[@]}") ;;
    *) echo "deps.sh: unknown purpose '$purpose' (build, run, test or fuzz)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
