#!/usr/bin/env bash
# The clock in a real terminal made by tmux, run from an interactive bash:
# the face appears on the alternate screen with the cursor hidden, and the
# way out given as $2 (a key, or a signal) gives the terminal back as it was.
#   terminal_e2e.sh CLOCK key|SIGINT|SIGTERM|SIGHUP [TERM] [LANG]
set -euo pipefail

clock=$1
way=$2
term=${3:-xterm-256color}
lang=${4:-C.UTF-8}

. "$(dirname "$0")/tmux_pane.sh" "clock-e2e-$way"

tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 40 \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=$term LANG=$lang LC_ALL= PS1='ready> ' bash --norc --noprofile -i"
wait_until 'pane | grep -q "ready>"' || fail "no shell prompt"

# perl's system() waits with SIGINT ignored and reports how the child ended,
# where an interactive bash would drop the rest of the line after a Ctrl+C.
record="perl -e 'system {\$ARGV[0]} @ARGV; open my \$f, \">\", \"$dir/status\"; print \$f ((\$? & 127) ? \"signal \" . (\$? & 127) : \"exit \" . (\$? >> 8))'"
run="sh -c 'echo \$\$ > $dir/pid; exec env CLOCK_DISPLAY=terminal \"\$0\"' $clock"
tmux -L "$socket" send-keys "clear; stty -g > $dir/before; $record $run; stty -g > $dir/after" Enter

wait_until '[ "$(pane_flag alternate_on)" = 1 ] && [ "$(pane | grep -c "[^ ]")" -gt 20 ]' \
    || fail "the face did not appear on the alternate screen"
[ "$(pane_flag cursor_flag)" = 0 ] || fail "the cursor is shown while the face is"
# In the tick loop: the screen changes twice (the first change may still be
# the face being completed; the second is a tick moving the hands).
for _ in 1 2; do
    shown=$(tmux -L "$socket" capture-pane -p -e)
    wait_until '[ "$(tmux -L "$socket" capture-pane -p -e)" != "$shown" ]' || fail "the hands did not move"
done

case $way in
key)
    tmux -L "$socket" send-keys -l e
    expected="exit"
    ;;
SIGINT)
    tmux -L "$socket" send-keys C-c
    expected="signal 2"
    ;;
SIGTERM | SIGHUP)
    kill -s "${way#SIG}" "$(cat "$dir/pid")"
    expected="signal $(kill -l "${way#SIG}")"
    ;;
*)
    fail "unknown way out: $way"
    ;;
esac

wait_until '[ -s "$dir/after" ]' || fail "the clock did not end"
status=$(cat "$dir/status")
case $status in
"$expected"*) ;;
*) fail "ended with '$status', expected '$expected'" ;;
esac

[ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is still hidden"
cmp -s "$dir/before" "$dir/after" || fail "terminal modes differ: $(cat "$dir/before") / $(cat "$dir/after")"

if [ "$way" = key ]; then
    pane | grep -q "Clock stopped." || fail "no closing line on the normal screen"
    # The key that ended the clock was left for the shell: with it, this
    # becomes "echo hello-42".
    tmux -L "$socket" send-keys -l 'cho hello-$((6*7))'
    tmux -L "$socket" send-keys Enter
    wait_until 'pane | grep -q "^hello-42"' || fail "the shell did not receive the key"
else
    ! pane | grep -q "Clock stopped." || fail "a closing line after $way"
fi
echo "ok: $way with TERM=$term LANG=$lang"
