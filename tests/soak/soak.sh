#!/bin/sh
# Long soak of Lumora by hand: both soak tests at once, each for SECONDS
# (default one hour), from an already built tree.
#
#   tests/soak/soak.sh [SECONDS] [BUILD_DIR]
#
# BUILD_DIR defaults to ./build. Build the tests first:
#   cmake --build BUILD_DIR --target tst_soak_program tst_soak_window
# The logs go to BUILD_DIR/soak-program.log and BUILD_DIR/soak-window.log.
set -eu

seconds=${1:-3600}
build=${2:-build}
case $seconds in
    ''|*[!0-9]*) echo "soak.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
for test in tst_soak_program tst_soak_window; do
    if [ ! -x "$build/tests/$test" ]; then
        echo "soak.sh: $build/tests/$test is not built" >&2
        exit 2
    fi
done

export QT_QPA_PLATFORM=offscreen
export LUMORA_SOAK_SECONDS="$seconds"
echo "soaking for $seconds s; logs in $build/soak-program.log and $build/soak-window.log"
"$build/tests/tst_soak_program" > "$build/soak-program.log" 2>&1 &
program=$!
"$build/tests/tst_soak_window" > "$build/soak-window.log" 2>&1 &
window=$!

status=0
wait "$program" || status=1
wait "$window" || status=1
grep -h -E "QINFO|FAIL|Totals" "$build/soak-program.log" "$build/soak-window.log" | grep -v "rec="
if [ "$status" -eq 0 ]; then echo "soak passed"; else echo "soak FAILED"; fi
exit "$status"
