#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, each on a
# fresh copy of its seed corpus (the repository stays as it is).
#   usage: tests/fuzz/run-fuzz.sh BUILD_DIR SECONDS
# Exit status 0 when no target found a crash, a broken invariant or a hang;
# otherwise 1, with the failing inputs kept in BUILD_DIR/fuzz-artifacts.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
corpora=$(cd "$(dirname "$0")" && pwd)/corpus
# target:divisor, each run for SECONDS / divisor. The effects file reader is a
# small parser with little state behind it: a quarter of the time reaches what it can.
targets=(fuzz_settings_load:1 fuzz_engine_tick:1 fuzz_effects_file:4)
# One input must finish within this many seconds: its slowest legitimate run
# takes well under one.
hang_seconds=10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts
status=0

for entry in "${targets[@]}"; do
    target=${entry%%:*}
    target_seconds=$(( seconds / ${entry##*:} ))
    [ "$target_seconds" -ge 1 ] || target_seconds=1
    program=$build/fuzz/$target
    if [ ! -x "$program" ]; then
        echo "$target: $program missing (build the target lumora_fuzzers first)" >&2
        status=1
        continue
    fi
    corpus=$work/$target
    mkdir -p "$corpus" "$artifacts/$target"
    cp "$corpora/$target"/* "$corpus"/
    log=$work/$target.log
    if "$program" -max_total_time="$target_seconds" -timeout="$hang_seconds" -max_len=4096 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target/" "$corpus" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 60 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $result, ${runs:-?} runs in $target_seconds s, corpus $(ls "$corpus" | wc -l) inputs"
done

exit $status
