#!/usr/bin/env bash
# The clock with standard input not the terminal (`sleep 10 | clock`), from
# an interactive bash in a terminal made by tmux: keys come from the
# terminal itself, unechoed, so one key ends the clock long before its
# input ends, and the terminal's modes are as before.
#   piped_input_e2e.sh CLOCK
set -euo pipefail

clock=$1
. "$(dirname "$0")/tmux_pane.sh" clock-piped

tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color PS1='ready> ' bash --norc --noprofile -i"
wait_until 'pane | grep -q "ready>"' || fail "no shell prompt"

keys "clear; stty -g > $dir/before; sleep 15 | CLOCK_DISPLAY=terminal $clock; echo status=\$?" Enter
wait_until '[ "$(pane_flag alternate_on)" = 1 ] && [ "$(pane | grep -c "[^ ]")" -gt 20 ]' \
    || fail "the face did not appear"
shown=$(pane)
wait_until '[ "$(pane)" != "$shown" ]' || fail "the hands did not move"
started=$SECONDS
keys -l Z
wait_until 'pane | grep -q "Clock stopped."' || fail "a key did not end the clock"
[ $((SECONDS - started)) -lt 8 ] || fail "the clock ended only with its input"
[ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen"
# The key stays for the shell, which shows it after its prompt only.
! pane | grep -v "^ready> " | grep -q "Z" || fail "the key was echoed"
wait_until 'pane | grep -q "^status=0"' || fail "no exit status 0"
keys C-u "stty -g > $dir/after" Enter
wait_until '[ -s "$dir/after" ]' || fail "no terminal modes at the end"
cmp -s "$dir/before" "$dir/after" || fail "terminal modes differ: $(cat "$dir/before") / $(cat "$dir/after")"
echo "ok: keys from the terminal when the input is a pipe"
