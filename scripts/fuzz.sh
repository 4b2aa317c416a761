#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (the fuzz preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one from its seeds.
#   scripts/fuzz.sh [--seconds N | --runs N] [--jobs N] [target...]
# Without options every target runs 5 seconds (the short run of the test command). --runs N runs each
# target for N executions instead and prints libFuzzer's final statistics (the long runs). Targets run
# side by side, --jobs at a time (default: one per processor), each on one thread as alone. A finding ends
# the script with a non-zero exit once the running targets are done; the input that caused it is under
# build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$ROOT/build/fuzz

limit=(-max_total_time=5)
jobs=$(nproc)
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2" -print_final_stats=1); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
    esac
done

scripts/deps.sh build fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
if [ ${#targets[@]} -eq 0 ]; then
    for program in "$BUILD"/fuzz/fuzz_*; do
        [ -f "$program" ] && [ -x "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
    done
fi

# Binary seeds come from the project's own writers; text seeds are checked in.
"$BUILD/fuzz/fuzz-seed-maker" "$ROOT" "$BUILD/seeds"
mkdir -p "$BUILD/findings"
export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target's run; what it prints comes in one piece, so that runs side by side do not mix their lines.
run_target() {
    local target=$1 corpus=$BUILD/corpus/$1 seeds=() dict=() folder report
    mkdir -p "$corpus"
    for folder in "$ROOT/fuzz/seeds/$target" "$BUILD/seeds/$target"; do
        [ -d "$folder" ] && seeds+=("$folder")
    done
    case "$target" in
    mod_info|server_list|launcher_settings) dict=(-dict="$ROOT/fuzz/dict/json.dict") ;;
    *) [ -f "$ROOT/fuzz/dict/$target.dict" ] && dict=(-dict="$ROOT/fuzz/dict/$target.dict") ;;
    esac
    if "$BUILD/fuzz/fuzz_$target" "${limit[@]}" "${dict[@]}" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$BUILD/findings/$target-" "$corpus" "${seeds[@]}" 2>"$BUILD/$target.log"; then
        report=$(grep -aE '^(#[0-9]+ +DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)' \
            "$BUILD/$target.log" || true)
        printf '== fuzz %s\n%s\n' "$target" "$report"
    else
        printf '== fuzz %s\n%s\nfuzz: %s found a fault (input under %s/findings/)\n' "$target" \
            "$(tail -n 60 "$BUILD/$target.log")" "$target" "$BUILD"
        return 1
    fi
}

failed=0
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
