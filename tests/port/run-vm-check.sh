#!/bin/bash
# run-vm-check.sh: run one program in the QEMU VM of tools/qemu-lpt, whose LPT1
# is driven by the real parport_pc and ppdev drivers, with our driver library
# inside, and keep everything a check on the host needs.
#
# usage: run-vm-check.sh --library HOST_LIB[:VM_PATH] --work DIR [--env NAME=VALUE]...
#                        [--add HOST[:VM]]... [--load MOD]... [--timeout S] [--usb-serial] -- CMD [ARGS...]
#   --library   libDLPortIO.so; in the VM at VM_PATH (default: the same path as on
#               the host, so a program finds it beside itself as it does here)
#   --work      directory for the results (created; old results replaced):
#                 console.log  the whole VM console
#                 output.txt   what CMD printed (stdout and stderr, in order)
#                 trace.log    QEMU's trace of every LPT1 register access
#                 trace.txt    CMD's own accesses, decoded: <s> R|W DATA|STATUS|CONTROL 0xNN
#                 lpt.bin      the bytes LPT1 strobed out
#                 usbserial.bin with --usb-serial: the bytes the VM's USB serial
#                              adapter (/dev/ttyUSB0, ftdi_sio) sent; its line
#                              settings are in trace.log (usb_serial_* events)
#   --usb-serial               plug the USB serial adapter in (see run-in-vm.sh)
#   --env, --add, --load, --timeout    passed to run-in-vm.sh (default timeout 120 s)
# Exit status: CMD's; 124 the VM timed out; 125 the VM or the harness failed
# (for example qemu missing). Messages about the run go to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
harness=$(cd "$here/../../tools/qemu-lpt" && pwd)
usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2; exit 125; }

library=""; work=""; timeout_s=120; passed=(); usbserial=0
while [ $# -gt 0 ]; do
    case $1 in
        --library) library=$2; shift 2;;
        --work) work=$2; shift 2;;
        --env|--add|--load) passed+=("$1" "$2"); shift 2;;
        --usb-serial) usbserial=1; shift;;
        --timeout) timeout_s=$2; shift 2;;
        --) shift; break;;
        *) echo "run-vm-check: unknown option $1" >&2; usage;;
    esac
done
[ $# -ge 1 ] && [ -n "$library" ] && [ -n "$work" ] || usage

library_host=${library%%:*}
[ -f "$library_host" ] || { echo "run-vm-check: no library at $library_host" >&2; exit 125; }
if [ "$library" = "$library_host" ]; then library=$library_host:$(realpath "$library_host"); fi

mkdir -p "$work"
rm -f "$work"/{console.log,output.txt,trace.log,trace.txt,lpt.bin,usbserial.bin}
: > "$work/console.log"
if [ "$usbserial" = 1 ]; then passed+=(--usb-serial "$work/usbserial.bin"); fi

set +e
"$harness/run-in-vm.sh" --timeout "$timeout_s" --add "$library" "${passed[@]}" \
    --out "$work/lpt.bin" --trace "$work/trace.log" --console-log "$work/console.log" \
    -- "$@" > /dev/null
status=$?
set -e

# CMD's part of the console: after /init's "running:" line, up to its EXIT line.
tr -d '\r' < "$work/console.log" \
    | awk '/^\[qemu-lpt\] EXIT=/ {exit} on {print} /^\[qemu-lpt\] modes:.* running: / {on = 1}' \
    | sed -e '${/^$/d}' > "$work/output.txt"
if [ -s "$work/trace.log" ]; then
    "$harness/lpt-trace.sh" "$work/trace.log" > "$work/trace.txt"
else
    : > "$work/trace.txt"
fi
exit "$status"
