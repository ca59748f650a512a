#!/usr/bin/env bash
# The clock in a real xterm on the X display of $DISPLAY, with nothing
# chosen by hand: xterm with sixel (-ti vt340) gets sixel pictures, plain
# xterm block symbols. What the clock writes is recorded by script(1) on
# the way to xterm, whose replies pass back the same way.
#   xterm_e2e.sh CLOCK vt340|plain
set -euo pipefail

clock=$1
kind=$2

dir=$(mktemp -d)
xterm_pid=
cleanup() {
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $kind: $*" >&2
    exit 1
}

wait_until() {
    for _ in $(seq 200); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}

case $kind in
vt340) options=(-ti vt340 -xrm 'XTerm*numColorRegisters: 256') ;;
plain) options=() ;;
*) fail "unknown kind" ;;
esac

run="echo \$\$ > $dir/pid; exec env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX -u STY TERM=xterm LANG=C.UTF-8 $clock"
xterm "${options[@]}" -geometry 100x36 -e script -q -f -c "sh -c '$run'" "$dir/log" 2>"$dir/xterm-errors" &
xterm_pid=$!

wait_until '[ -s "$dir/pid" ]' || fail "the clock did not start: $(cat "$dir/xterm-errors")"
sixel=$'\eP[0-9;]*q'
if [ "$kind" = vt340 ]; then
    wait_until 'grep -aqE "$sixel" "$dir/log"' || fail "no sixel picture"
else
    # The first tick is drawn, in symbols.
    wait_until '[ "$(grep -ac "▀\|▄\|█\|▌\|▐" "$dir/log")" -gt 0 ]' || fail "no picture in symbols"
    ! grep -aqE "$sixel" "$dir/log" || fail "sixel sent to a terminal without it"
fi
kill -TERM "$(cat "$dir/pid")"
wait "$xterm_pid" || true
xterm_pid=
# The replies were read, none was taken for a key: the clock ran until killed.
! grep -aq "Clock stopped." "$dir/log" || fail "the clock ended by itself"
echo "ok: $kind"
