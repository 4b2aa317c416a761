#!/usr/bin/env bash
# Builds everything with the sanitizers, checks the formatting and runs every test; then builds the platform
# layer for Windows (x86_64 and i686) and runs its x86_64 tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build test

echo "== Formatting"
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

echo "== Build"
cmake --preset debug-asan
cmake --build --preset debug-asan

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
