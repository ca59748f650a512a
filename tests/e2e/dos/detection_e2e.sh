#!/usr/bin/env bash
# Which display the clock picks, and what it says when none will do: a
# forced display that cannot open and an unknown CLOCK_DISPLAY are named on
# standard error, and the program then fails to start its graphics.
#   detection_e2e.sh CLOCK
set -euo pipefail

clock=$1
dir=$(mktemp -d)
socket="clock-detect-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the clock with no display and standard output a file; prints the
# exit status, the standard error in $dir/err.
run() {
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$clock" >"$dir/out" 2>"$dir/err" </dev/null || status=$?
    echo "$status"
}

expect_failure() {
    local what=$1 message=$2
    shift 2
    [ "$(run "$@")" = 1 ] || fail "$what: exit status not 1"
    grep -q "Graphics hardware not detected" "$dir/out" || fail "$what: no graphics error on standard output"
    if [ -z "$message" ]; then
        [ ! -s "$dir/err" ] || fail "$what: unexpected message: $(cat "$dir/err")"
    else
        grep -qF -- "$message" "$dir/err" || fail "$what: standard error lacks '$message': $(cat "$dir/err")"
    fi
}

expect_failure "nothing reachable" ""
expect_failure "unknown value" 'CLOCK_DISPLAY="tty"' CLOCK_DISPLAY=tty
expect_failure "forced window" "no graphical display is reachable" CLOCK_DISPLAY=window
expect_failure "forced window, unreachable X" "cannot connect to DISPLAY=:9999" CLOCK_DISPLAY=window DISPLAY=:9999
expect_failure "forced terminal, output a file" "standard output is not a terminal" CLOCK_DISPLAY=terminal

# A terminal that cannot place its cursor is no display either.
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 24 \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=dumb CLOCK_DISPLAY=terminal $clock 2>$dir/err; echo \$? >$dir/status; sleep 60"
for _ in $(seq 100); do
    tmux -L "$socket" capture-pane -p | grep -q "Press any key" && break
    sleep 0.1
done
tmux -L "$socket" send-keys x
for _ in $(seq 100); do
    [ -s "$dir/status" ] && break
    sleep 0.1
done
[ "$(cat "$dir/status" 2>/dev/null)" = 1 ] || fail "TERM=dumb: exit status not 1"
grep -q "TERM=dumb" "$dir/err" || fail "TERM=dumb: not named: $(cat "$dir/err")"
echo "ok: detection"
