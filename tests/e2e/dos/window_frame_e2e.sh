#!/usr/bin/env bash
# The clock's window under a window manager that frames it (run under
# xvfb-run with a 1280 × 1024 screen): the window with its frame fits the
# screen. Twice the picture, 1280 × 960, would put the side borders off the
# screen, so the picture is shown at its own size.
#   window_frame_e2e.sh CLOCK WM   (WM: xfwm4 or openbox)
set -euo pipefail

clock=$1
wm=$2
dir=$(mktemp -d)
pid= wm_pid= bus_pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
    # What the bus started for the window manager (xfconfd) ends with it.
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL ($wm): $*" >&2
    cat "$dir/err" >&2 2>/dev/null || true
    exit 1
}

export XDG_RUNTIME_DIR=$dir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# A session bus of the test's own: xfwm4 does not start without one.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/bus" 2>"$dir/bus.log" &
bus_pid=$!
for _ in $(seq 200); do
    [ -s "$dir/bus" ] && break
    sleep 0.05
done
[ -s "$dir/bus" ] || fail "the session bus did not start: $(cat "$dir/bus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")
export DBUS_SESSION_BUS_ADDRESS

# The window manager is ready once it names itself on the root window and
# gives the work area.
"$wm" >"$dir/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
        && xprop -root _NET_WORKAREA 2>/dev/null | grep -q "=" && break
    sleep 0.05
done
xprop -root _NET_WORKAREA | grep -q "=" || fail "the window manager did not start: $(cat "$dir/wm.log")"
read -r area_x area_y area_w area_h < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)

CLOCK_DISPLAY=window "$clock" >"$dir/out" 2>"$dir/err" </dev/null &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1) || fail "no window appeared"

# The frame is known once the window manager has taken the window; the
# window settles at the size that fits with it.
fits=
for _ in $(seq 200); do
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    if [ -n "$extents" ]; then
        read -r left right top bottom <<<"$extents"
        eval "$(xdotool getwindowgeometry --shell "$window")"
        x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
        y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
        if [ $((x - left)) -ge "$area_x" ] && [ $((y - top)) -ge "$area_y" ] \
            && [ $((x + WIDTH + right)) -le $((area_x + area_w)) ] \
            && [ $((y + HEIGHT + bottom)) -le $((area_y + area_h)) ]; then
            fits=1
            break
        fi
    fi
    sleep 0.05
done
[ -n "$fits" ] || fail "the framed window does not fit: ${WIDTH:-?}x${HEIGHT:-?} at $x,$y, frame ${extents:-none}"
# The largest whole factor that fits, not just any.
[ "${WIDTH}x${HEIGHT}" = 640x480 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 640x480"
echo "ok: framed by $wm"
