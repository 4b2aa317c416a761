#!/usr/bin/env bash
# Builds everything with the sanitizers, checks the formatting and runs every test.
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
