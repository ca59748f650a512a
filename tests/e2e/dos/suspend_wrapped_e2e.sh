#!/usr/bin/env bash
# Ctrl+Z and fg, twenty times over, with the program under a wrapping shell
# (sh -c '…'), as a script or make starts it, from an interactive bash in a
# terminal made by tmux. The wrapper stops at once and bash takes the
# terminal back while the program may still be giving it back. Every round:
# after Ctrl+Z the normal screen and the cursor are back and the program is
# stopped; after fg it runs again with its picture. Then `bg`: the program
# waits stopped for the foreground, and fg brings it back. One key ends it.
#   suspend_wrapped_e2e.sh CLOCK|less plain|loaded
# `loaded` runs everything on one core shared with a busy loop, as on a
# loaded machine. `less` runs the same rounds with less, for comparison.
set -euo pipefail

program=$1
load=$2
rounds=20
export LC_ALL=C.UTF-8

. "$(dirname "$0")/tmux_pane.sh" clock-wrapped

pin=
if [ "$load" = loaded ]; then
    taskset -c 0 sh -c 'while :; do :; done' &
    busy=$!
    trap 'kill $busy; cleanup' EXIT
    pin="taskset -c 0"
fi

tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color PS1='ready> ' bash --norc --noprofile -i"
wait_until 'pane | grep -q "ready>"' || fail "no shell prompt"

if [ "$program" = less ]; then
    seq 1000 >"$dir/text"
    command="less $dir/text"
    quit=q
    cursor_running=1 # less shows its cursor
else
    command="env CLOCK_DISPLAY=terminal $program"
    quit=e
    cursor_running=0
fi
# The wrapper writes its pid, so the program is found as its child.
keys "stty -g > $dir/before; $pin sh -c 'echo \$\$ > $dir/wrapper; $command; echo wrapper-done'" Enter
wait_until '[ -s "$dir/wrapper" ] && [ "$(pane_flag alternate_on)" = 1 ]' || fail "the program did not start"
wrapper=$(cat "$dir/wrapper")
child=
wait_until 'child=$(pgrep -P "$wrapper" | head -n 1); [ -n "$child" ]' || fail "no program under the wrapper"
state() { ps -o stat= -p "$child" | cut -c1; }

stopped() {
    wait_until '[ "$(state)" = T ] && [ "$(pane_flag alternate_on)" = 0 ] && [ "$(pane_flag cursor_flag)" = 1 ]' \
        || fail "round $1: after Ctrl+Z: state $(state), alternate $(pane_flag alternate_on), cursor $(pane_flag cursor_flag)"
}
running() {
    wait_until '[ "$(state)" != T ] && [ "$(pane_flag alternate_on)" = 1 ] && [ "$(pane_flag cursor_flag)" = "$cursor_running" ]' \
        || fail "round $1: after fg: state $(state), alternate $(pane_flag alternate_on), cursor $(pane_flag cursor_flag)"
    # The picture is there again (less: its text; the clock: its face).
    wait_until '[ "$(pane | grep -c "[^ ]")" -gt 20 ]' || fail "round $1: no picture after fg"
}

for round in $(seq "$rounds"); do
    sleep "0.$((RANDOM % 9 + 1))" # Ctrl+Z at any point of a tick
    keys C-z
    stopped "$round"
    # The shell has the terminal: a typed line runs.
    keys "echo round-$round" Enter
    wait_until 'pane | grep -q "^round-$round"' || fail "round $round: the shell does not run a typed line"
    keys clear Enter fg Enter
    running "$round"
done

# Continued in the background, the program waits for the foreground, stopped
# (it neither spins nor draws on the shell's screen).
keys C-z
stopped bg
keys clear Enter bg Enter
sleep 1
[ "$(state)" = T ] || fail "in the background the program is not waiting stopped: state $(state)"
[ "$(pane_flag alternate_on)" = 0 ] || fail "in the background the program took the screen"
keys fg Enter
running bg

keys -l "$quit"
wait_until 'pane | grep -q "wrapper-done"' || fail "one key did not end the program"
[ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen at the end"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is still hidden at the end"
keys C-u "stty -g > $dir/end" Enter
wait_until '[ -s "$dir/end" ]' || fail "no terminal modes at the end"
cmp -s "$dir/before" "$dir/end" || fail "terminal modes differ: $(cat "$dir/before") / $(cat "$dir/end")"
echo "ok: $rounds rounds of Ctrl+Z and fg under a wrapping shell ($load)"
