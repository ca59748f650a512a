#!/usr/bin/env bash
# The window clock without a display says so and ends with status 1, instead
# of Qt's abort; with a display, or told to run offscreen, it starts and keeps
# running. It runs without the right to set the clock and with the system bus
# out of reach, so nothing it does can change the machine's time.
#   no_display_test.sh CLOCK          without a display, and offscreen
#   no_display_test.sh CLOCK xvfb     on an Xvfb display
set -euo pipefail

clock=$1
where=${2:-}
dir=$(mktemp -d)
chmod 700 "$dir"
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

no_clock_setting=()
if setpriv --bounding-set=-sys_time true 2>/dev/null; then
    no_clock_setting=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time)
fi

# run SECONDS [env arguments...]: the clock with a clean display environment
# plus the given one; prints the exit status, standard error in $dir/err.
run() {
    local seconds=$1 status=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        XDG_RUNTIME_DIR="$dir" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" "$@" \
        "${no_clock_setting[@]}" timeout -k 5 "$seconds" "$clock" >"$dir/out" 2>"$dir/err" </dev/null || status=$?
    echo "$status"
}

expect_refusal() {
    local what=$1 message=$2
    shift 2
    local status
    status=$(run 20 "$@")
    [ "$status" = 1 ] || fail "$what: exit status $status, not 1: $(cat "$dir/err")"
    grep -qF -- "clock: no graphical display" "$dir/err" || fail "$what: no message: $(cat "$dir/err")"
    grep -qF -- "$message" "$dir/err" || fail "$what: standard error lacks '$message': $(cat "$dir/err")"
    ! grep -q "qt\.qpa\|could not connect to display" "$dir/err" || fail "$what: Qt's own failure shows: $(cat "$dir/err")"
}

if [ "$where" = xvfb ]; then
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        XDG_RUNTIME_DIR="$dir" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" \
        xvfb-run -a -s "-screen 0 1024x768x24" \
        "${no_clock_setting[@]}" timeout -k 5 3 "$clock" >"$dir/out" 2>"$dir/err" </dev/null || status=$?
    [ "$status" = 124 ] || fail "on Xvfb: exit status $status, not 124: $(cat "$dir/err")"
    ! grep -q "no graphical display" "$dir/err" || fail "on Xvfb: refused a reachable display"
    echo "ok"
    exit 0
fi

expect_refusal "nothing set" "neither DISPLAY nor WAYLAND_DISPLAY is set"
expect_refusal "an X display that is not there" "cannot connect to DISPLAY=:4711" DISPLAY=:4711
expect_refusal "a Wayland socket that is not there" "WAYLAND_DISPLAY=wayland-nothing" WAYLAND_DISPLAY=wayland-nothing
expect_refusal "xcb asked for, no X display" "QT_QPA_PLATFORM=xcb" QT_QPA_PLATFORM=xcb
expect_refusal "xcb in capitals, no X display" "no X display for QT_QPA_PLATFORM=XCB" QT_QPA_PLATFORM=XCB
expect_refusal "xcb after a missing name, no X display" "no X display for QT_QPA_PLATFORM=nosuch;xcb" "QT_QPA_PLATFORM=nosuch;xcb"
expect_refusal "a platform that is not installed" "QT_QPA_PLATFORM=bogus names no Qt platform plugin" QT_QPA_PLATFORM=bogus
expect_refusal "a platform with options that is not installed" "QT_QPA_PLATFORM=bogus:size=9" QT_QPA_PLATFORM=bogus:size=9

# Still running when timeout stops it: 124.
status=$(run 3 QT_QPA_PLATFORM=offscreen)
[ "$status" = 124 ] || fail "offscreen: exit status $status, not 124: $(cat "$dir/err")"
echo "ok"
