#!/usr/bin/env bash
# The clock on a desktop (Xvfb): with a display reachable it opens a window,
# scaled by the whole factor that fits the 1280 × 1024 screen (2, so
# 1280 × 960), and a key typed into it ends the program with its closing line.
#   window_e2e.sh CLOCK   (run under xvfb-run)
set -euo pipefail

clock=$1
dir=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$dir/err" >&2 2>/dev/null || true
    exit 1
}

export XDG_RUNTIME_DIR=$dir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset CLOCK_DISPLAY QT_QPA_PLATFORM WAYLAND_DISPLAY

"$clock" >"$dir/out" 2>"$dir/err" </dev/null &
pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^clock$' | head -1) || fail "no window appeared"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = 1280x960 ] || fail "window is $geometry, expected 1280x960"

# In the tick loop: the picture changes twice (the first change may still be
# the face being completed; the second is a tick moving the hands).
picture() { xwd -silent -id "$window" | md5sum; }
for _ in 1 2; do
    shown=$(picture)
    moved=
    for _ in $(seq 200); do
        [ "$(picture)" != "$shown" ] && moved=yes && break
        sleep 0.1
    done
    [ -n "$moved" ] || fail "the hands did not move"
done
xdotool windowfocus --sync "$window"
xdotool key x

for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the key did not end the clock"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status"
grep -qx "Clock stopped." "$dir/out" || fail "no closing line: $(cat "$dir/out")"
echo "ok: window"
