#!/usr/bin/env bash
# A window program started ten times in a row on a fresh X server with no
# other client (run under xvfb-run): every start shows its window. A bare X
# server resets when its last client leaves, so a program that connects,
# disconnects and connects again can land in the reset.
#   back_to_back_starts.sh [NAME=VALUE...] PROGRAM
set -euo pipefail

dir=$(mktemp -d)
chmod 700 "$dir"
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$dir/err" >&2 2>/dev/null || true
    exit 1
}

no_clock_setting=()
if setpriv --bounding-set=-sys_time true 2>/dev/null; then
    no_clock_setting=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time)
fi

for start in $(seq 10); do
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" "${no_clock_setting[@]}" env "$@" \
        >"$dir/out" 2>"$dir/err" </dev/null &
    pid=$!
    # Qt's X event thread runs once Qt holds its connection. Only then does
    # the test connect (xdotool), so that it cannot keep the server from
    # resetting while the program starts.
    connected=
    for _ in $(seq 400); do
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" || status=$?
            pid=
            fail "start $start ended with status $status before connecting"
        fi
        if grep -qx QXcbEventQueue /proc/"$pid"/task/*/comm 2>/dev/null; then
            connected=1
            break
        fi
        sleep 0.05
    done
    [ -n "$connected" ] || fail "start $start: Qt made no X connection in 20 s"
    timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null \
        || fail "start $start showed no window"
    kill "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    # Ended by the signal, or on it by the program's own handler.
    case $status in 0 | 143) ;; *) fail "start $start: status $status after SIGTERM" ;; esac
done
echo "ok: 10 starts"
