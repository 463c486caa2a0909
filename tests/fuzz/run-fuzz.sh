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
# target:divisor, each run for SECONDS / divisor. The effects file reader and
# the readers of network packets are small parsers with little state behind
# them: a quarter of the time reaches what they can.
targets=(fuzz_settings_load:1 fuzz_engine_tick:1 fuzz_effects_file:4 fuzz_artnet_packets:4 fuzz_sacn_packets:4)
# One input must finish within this many seconds: its slowest legitimate run
# takes well under one.
hang_seconds=10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts

# run_target TARGET SECONDS: fuzzes one target; its line goes to
# $work/TARGET.result, and 0 (nothing found) or 1 to $work/TARGET.status.
run_target() {
    local target=$1 target_seconds=$2 result status=0
    local program=$build/fuzz/$target corpus=$work/$target log=$work/$target.log
    if [ ! -x "$program" ]; then
        echo "$target: $program missing (build the target lumora_fuzzers first)" >"$work/$target.result"
        echo 1 >"$work/$target.status"
        return
    fi
    mkdir -p "$corpus" "$artifacts/$target"
    cp "$corpora/$target"/* "$corpus"/
    if "$program" -max_total_time="$target_seconds" -timeout="$hang_seconds" -max_len=4096 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target/" "$corpus" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 60 "$log" >"$work/$target.failure"
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $result, ${runs:-?} runs in $target_seconds s, corpus $(ls "$corpus" | wc -l) inputs" \
        >"$work/$target.result"
    echo $status >"$work/$target.status"
}

# One target per core at a time: each still has a core to itself for its
# whole time, and the run ends sooner.
cores=$(nproc 2>/dev/null || echo 1)
names=()
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    target_seconds=$(( seconds / ${entry##*:} ))
    [ "$target_seconds" -ge 1 ] || target_seconds=1
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do
        wait -n || true
    done
    run_target "$target" "$target_seconds" &
    names+=("$target")
done
wait

status=0
for target in "${names[@]}"; do
    [ -f "$work/$target.failure" ] && cat "$work/$target.failure" >&2
    cat "$work/$target.result"
    [ "$(cat "$work/$target.status")" = 0 ] || status=1
done

exit $status
