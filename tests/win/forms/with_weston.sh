#!/usr/bin/env bash
# Runs a command as a client of a headless weston of its own: a private
# runtime folder, WAYLAND_DISPLAY set to its socket, Qt on Wayland.
#   with_weston.sh COMMAND [ARG...]
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
runtime=$(mktemp -d /tmp/clock-weston-XXXXXX)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$runtime" XDG_CONFIG_HOME="$runtime/config" \
    weston --backend=headless-backend.so --socket=clock-test --width=1024 --height=768 \
    --idle-time=0 --no-config >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [[ -S $runtime/clock-test ]] && break
    kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2; echo "weston ended" >&2; exit 1; }
    sleep 0.1
done
[[ -S $runtime/clock-test ]] || { cat "$runtime/weston.log" >&2; echo "weston made no socket" >&2; exit 1; }
status=0
WAYLAND_DISPLAY="$runtime/clock-test" QT_QPA_PLATFORM=wayland "$@" || status=$?
exit $status
