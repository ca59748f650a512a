#!/usr/bin/env bash
# The clock in GNU screen, which has no alternate screen unless told to
# (here it is run inside tmux to read its screen): after the way out given
# as $2 the face is gone, and after a key "Clock stopped." stands on a clean
# screen.
#   no_alternate_screen_e2e.sh CLOCK key|SIGINT
set -euo pipefail

clock=$1
way=$2

. "$(dirname "$0")/tmux_pane.sh" "clock-noalt-$way"

printf 'startup_message off\n' >"$dir/screenrc" # and no altscreen: screen's default
export SCREENDIR="$dir/sockets"
mkdir -m 700 "$SCREENDIR"
tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX TERM=xterm-256color SCREENDIR=$SCREENDIR \
        screen -c $dir/screenrc env PS1='ready> ' LANG=C.UTF-8 bash --norc --noprofile -i"
wait_until 'pane | grep -q "ready>"' || fail "no shell prompt in screen"

tmux -L "$socket" send-keys "CLOCK_DISPLAY=terminal $clock" Enter
wait_until '[ "$(pane | grep -c "[^ ]")" -gt 20 ]' || fail "the face did not appear"
fresh=$(pane)
wait_until '[ "$(pane)" != "$fresh" ]' || fail "the hands did not move"

case $way in
key) tmux -L "$socket" send-keys -l x ;;
SIGINT) tmux -L "$socket" send-keys C-c ;;
*) fail "unknown way out: $way" ;;
esac
# The next prompt, bare or with the key left for the shell.
wait_until 'pane | grep -Eq "^ready> ?x?$"' || fail "the clock did not end"

# What is left: the command line at most (screen puts it back or not),
# the closing line and the prompt; nothing of the face.
lines=$(pane | grep -c "[^ ]")
[ "$lines" -le 3 ] || fail "$lines lines are left on the screen"
if [ "$way" = key ]; then
    pane | grep -q "^Clock stopped.$" || fail "the closing line is not at the start of a line of its own"
else
    ! pane | grep -q "Clock stopped." || fail "a closing line after $way"
fi
echo "ok: $way without an alternate screen"
