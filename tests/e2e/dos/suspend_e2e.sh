#!/usr/bin/env bash
# Ctrl+Z and fg with the clock in a real terminal made by tmux, from an
# interactive bash with job control: while stopped, the shell has its
# terminal back (echo on, cursor shown, normal screen, default colours);
# after fg the whole face is there again, and one key ends the clock with
# its closing line and stays for the shell.
#   suspend_e2e.sh CLOCK
set -euo pipefail

clock=$1
export LC_ALL=C.UTF-8 # the pane's lines are cut by characters below

. "$(dirname "$0")/tmux_pane.sh" clock-suspend

# The left and right ends of every row: border and corners, which no hand
# and no dial circle reaches, so they stay the same from tick to tick.
edges() {
    pane | while IFS= read -r line; do
        printf '%s|%s\n' "${line:0:12}" "${line: -12}"
    done
}

tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color PS1='ready> ' bash --norc --noprofile -i"
wait_until 'pane | grep -q "ready>"' || fail "no shell prompt"

keys "stty -g > $dir/before; clear" Enter
wait_until '[ -s "$dir/before" ]' || fail "no terminal modes recorded"
keys "CLOCK_DISPLAY=terminal $clock" Enter
wait_until '[ "$(pane_flag alternate_on)" = 1 ] && [ "$(pane | grep -c "[^ ]")" -gt 20 ]' \
    || fail "the face did not appear on the alternate screen"
fresh=$(pane)
wait_until '[ "$(pane)" != "$fresh" ]' || fail "the hands did not move"
edges >"$dir/edges"

keys C-z
wait_until 'pane | grep -q "Stopped"' || fail "Ctrl+Z did not stop the clock"
wait_until 'pane | tail -n +2 | grep -Eq "^ready> ?$"' || fail "no prompt after Ctrl+Z"
[ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen after Ctrl+Z"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden after Ctrl+Z"
if tmux -L "$socket" capture-pane -p -e | grep "ready>" | grep -q $'\e\\[[0-9;]*[34][0-9;]*m'; then
    fail "the prompt is not in the default colours"
fi
# Echo is on and a line is read as a line: the command shows as typed.
keys 'stty -g > '"$dir"'/during; echo typed-$((6*7))' Enter
wait_until 'pane | grep -q "^typed-42"' || fail "the shell does not run a typed line"
pane | grep -qF 'echo typed-$((6*7))' || fail "the typed line was not echoed"
cmp -s "$dir/before" "$dir/during" || fail "modes while stopped: $(cat "$dir/before") / $(cat "$dir/during")"

keys fg Enter
wait_until '[ "$(pane_flag alternate_on)" = 1 ]' || fail "fg did not bring the face back"
wait_until '[ "$(edges)" = "$(cat "$dir/edges")" ]' || {
    diff <(cat "$dir/edges") <(edges) >&2 || true
    fail "the picture after fg differs from the one before Ctrl+Z"
}
[ "$(pane_flag cursor_flag)" = 0 ] || fail "the cursor is shown after fg"
! pane | grep -q "ready>" || fail "the shell's text stays on the face after fg"

keys -l e
wait_until 'pane | grep -q "Clock stopped."' || fail "one key did not end the clock after fg"
[ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen at the end"
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is still hidden at the end"
# The key that ended the clock was left for the shell: with it, this
# becomes "echo hello-42".
keys -l 'cho hello-$((6*7))'
keys Enter
wait_until 'pane | grep -q "^hello-42"' || fail "the shell did not receive the key"
keys "stty -g > $dir/end" Enter
wait_until '[ -s "$dir/end" ]' || fail "no terminal modes at the end"
cmp -s "$dir/before" "$dir/end" || fail "terminal modes differ: $(cat "$dir/before") / $(cat "$dir/end")"
echo "ok: Ctrl+Z and fg"
