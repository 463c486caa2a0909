#!/usr/bin/env bash
# Starts the light show.
#   tools/run-show.sh [BIN_DIR]      BIN_DIR: the built programs (default: build/bin)
#
# With a real parallel port chosen (DLPORTIO_PORT, ~/.config/DLPortIO/port.conf
# or an openable /dev/parportN), or outputs without a simulated port first
# (artnet:..., /dev/parport0+sacn:...), only Lumora starts: the lamps and keys
# are the real ones. Otherwise Lumora plays on the simulated port (alone, or
# with others after it: sim+artnet:...), and beside it
#   - with a display, the virtual front panel lumora-panel (its lamps and keys);
#   - without one, Lumora runs offscreen and lumora-port watch shows its lamps
#     in this terminal until Ctrl+C, its keys 1-5 pressing the front-panel keys.
# Ctrl+C or SIGTERM closes Lumora through its window (its settings are saved)
# and ends the rest; the script's exit status is Lumora's.
set -euo pipefail

bin=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build/bin"}
for tool in lumora lumora-panel lumora-port; do
    if [ ! -x "$bin/$tool" ]; then
        echo "run-show: $bin/$tool is missing; build first (./setup.sh run does)" >&2
        exit 1
    fi
done

# Whether a display answers (one named in DISPLAY but not served would abort
# the panel); when none does, the panel's line says why.
if "$bin/lumora-panel" --check-display 2>/dev/null; then display=yes; else display=; fi
have_display() { [ -n "$display" ]; }
no_display_reason() { "$bin/lumora-panel" --check-display 2>&1 | sed 's/^lumora-panel: //'; }

# The port the driver library will drive: "sim:/path", a device node, or
# another driver's setting ("sim:/path+artnet:...").
port=$("$bin/lumora-panel" --print-port)

if [ "${port#sim:}" = "$port" ]; then
    echo "run-show: port $port, no simulated port first: starting Lumora alone"
    if ! have_display; then
        echo "run-show: $(no_display_reason): Lumora runs offscreen; Ctrl+C ends it"
        export QT_QPA_PLATFORM=offscreen
    fi
    exec "$bin/lumora"
fi

# Both programs on this very file, whatever the choice would be a moment later.
export DLPORTIO_PORT=$port

interrupted=
trap 'interrupted=1' INT TERM

# stop PID: SIGTERM, then wait until it has ended; answers its exit status.
stop() {
    local pid=$1 status=0
    kill -TERM "$pid" 2>/dev/null || true
    while :; do
        if wait "$pid"; then status=0; else status=$?; fi
        kill -0 "$pid" 2>/dev/null || break   # a wait cut short by a signal goes round again
    done
    return "$status"
}

if have_display; then
    echo "run-show: simulated port $port: Lumora and its front panel (lumora-panel); Ctrl+C ends both"
    "$bin/lumora-panel" --port "$port" &
    companion=$!
    "$bin/lumora" &
    program=$!
    # Closing the panel leaves the show running; it ends with Lumora.
    while [ -z "$interrupted" ] && kill -0 "$program" 2>/dev/null; do
        wait "$program" || true
    done
else
    log=$(mktemp "${TMPDIR:-/tmp}/lumora-show.XXXXXX")
    echo "run-show: $(no_display_reason): Lumora runs offscreen on the"
    echo "run-show: simulated port $port; its lamps are shown below, the keys 1-5 press its"
    echo "run-show: front-panel keys. Ctrl+C ends both."
    echo "run-show: Lumora's own output goes to $log"
    QT_QPA_PLATFORM=offscreen "$bin/lumora" >"$log" 2>&1 &
    program=$!
    # lumora-port only looks at a simulated port that is there: Lumora makes
    # it as it starts.
    file=${port#sim:}
    for _ in $(seq 300); do
        [ -s "$file" ] || ! kill -0 "$program" 2>/dev/null && break
        sleep 0.1
    done
    # Its keys 1-5 press the front-panel keys: it reads this terminal, which a
    # background job of a script would otherwise not get.
    "$bin/lumora-port" watch --port "$port" <&0 &
    companion=$!
    # Until Ctrl+C, or until either of them ends by itself.
    while [ -z "$interrupted" ] && kill -0 "$program" 2>/dev/null && kill -0 "$companion" 2>/dev/null; do
        wait -n "$program" "$companion" || true
    done
fi

status=0
stop "$program" || status=$?
stop "$companion" || true
echo "run-show: Lumora ended with exit status $status"
exit "$status"
