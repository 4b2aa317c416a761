#!/usr/bin/env bash
# Builds everything with the sanitizers, checks the formatting, makes the player bundle's release build and
# clean system, and runs every test; then builds the platform layer for Windows (x86_64 and i686) and runs
# its x86_64 tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build test bundle

echo "== Formatting"
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

# The player bundle test (tests/bundle) runs a bundle made from the release build in a clean Debian system.
# Both are made here, not by the test: the system is downloaded from Debian's archive once and kept in
# build/clean-system; the release build makes only what a release installs. Making the system waits mostly
# on the network and the disk, so it goes on beside the builds.
mkdir -p build
scripts/clean-system.sh > build/clean-system.log 2>&1 &
clean_system=$!

echo "== Build"
cmake --preset debug-asan
cmake --build --preset debug-asan

echo "== Release build and clean system for the player bundle"
cmake --preset release
cmake --build --preset release --target launcher_release
if ! wait "$clean_system"; then
    cat build/clean-system.log
    echo "the clean system for the player bundle could not be made" >&2
    exit 1
fi
export LAUNCHER_RELEASE_BUILD="$PWD/build/release" LAUNCHER_CLEAN_SYSTEM="$PWD/build/clean-system/bookworm"

echo "== Tests"
ctest --preset debug-asan -j "$(nproc)"

echo "== Fuzz targets (short run from the seeds)"
scripts/fuzz.sh --seconds 3

echo "== Windows builds of the platform layer, tests under Wine"
cmake --preset mingw-x86_64
cmake --build --preset mingw-x86_64
# The 32-bit build is compiled only: this kernel runs no 32-bit programs.
cmake --preset mingw-i686
cmake --build --preset mingw-i686
scripts/wine-tests.sh mingw-x86_64
