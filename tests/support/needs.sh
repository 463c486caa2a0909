#!/bin/sh
# needs.sh PROGRAM=PACKAGE... -- COMMAND [ARGUMENT...]
# Runs COMMAND when every PROGRAM is installed (on PATH). Otherwise it runs
# nothing, says in one line on standard error which programs are missing and
# the Debian package of each, and fails: a test whose tools are missing fails,
# it never skips and never passes. CTest starts the tests that need a tool
# through it (lumora_add_test NEEDS in tests/CMakeLists.txt).
set -eu

usage() { echo "usage: $0 PROGRAM=PACKAGE... -- COMMAND [ARGUMENT...]" >&2; exit 2; }

missing=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
        ?*=?*) ;;
        *) usage ;;
    esac
    program=${1%%=*}
    package=${1#*=}
    if ! command -v "$program" >/dev/null 2>&1; then
        missing="${missing:+$missing, }$program (Debian package $package)"
    fi
    shift
done
[ $# -ge 2 ] || usage
shift

if [ -n "$missing" ]; then
    echo "not installed: $missing; ./setup.sh test installs everything the tests need" >&2
    exit 1
fi
exec "$@"
