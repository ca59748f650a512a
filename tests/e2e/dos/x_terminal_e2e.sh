#!/usr/bin/env bash
# The clock in a real terminal emulator (mlterm, Konsole) on the X display
# of $DISPLAY, from an interactive bash with job control, keys typed on the
# X keyboard. At the terminal's size COLUMNS × ROWS the clock chooses the
# picture by the terminal's answers (sixel in both) and shows it; with
# `suspend`, Ctrl+Z gives the terminal back to the shell and fg brings the
# picture back. One key ends it with its closing line: the terminal's modes
# are as before, the cursor is shown, the alternate screen left, and the key
# reaches the shell with none of the terminal's replies before it. What the
# terminal is sent is recorded by script(1) on the way.
#   x_terminal_e2e.sh CLOCK TERMINAL COLUMNS ROWS [suspend]
set -euo pipefail

clock=$1
name=$2
columns=$3
rows=$4
suspend=${5:-}

dir=$(mktemp -d)
. "$(dirname "$0")/x_terminal.sh"
cleanup() {
    stop_terminal
    [ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $name ${columns}x$rows: $*" >&2
    [ -s "$dir/terminal-errors" ] && tail -5 "$dir/terminal-errors" >&2
    exit 1
}

# Generous: a loaded machine draws slowly.
wait_until() {
    for _ in $(seq 600); do
        if eval "$1"; then return 0; fi
        kill -0 "$terminal_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Keys on the X keyboard, to the terminal's window.
window=
keys() { xdotool key --window "$window" --clearmodifiers "$@"; }
typed() { xdotool type --window "$window" --delay 15 "$1"; }
focus() {
    wait_until 'window=$(xdotool search --onlyvisible --class "$name" 2>/dev/null | tail -1) && [ -n "$window" ]' \
        || fail "no window of the terminal"
    xdotool mousemove --window "$window" 5 5
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}
# A line typed at the prompt.
run_line() {
    typed "$1"
    keys Return
}

log() { tr -d '\000' <"$dir/log"; }

# A key read while the terminal's answer to a frame is due is read with
# the answers and cannot stay for the shell: keys go in a tick's pause,
# once a frame has come and nothing more for half a second.
in_a_pause() {
    local size
    size=$(stat -c %s "$dir/log")
    wait_until '[ "$(stat -c %s "$dir/log")" != "$size" ]' || fail "no tick"
    for _ in $(seq 100); do
        size=$(stat -c %s "$dir/log")
        sleep 0.5
        [ "$(stat -c %s "$dir/log")" = "$size" ] && return 0
    done
    fail "the clock never pauses"
}

shell="env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX -u STY PS1='ready> ' LANG=C.UTF-8 bash --norc --noprofile -i"
start_terminal "$name" "$columns" "$rows" script -q -f -c "$shell" "$dir/log"
wait_until '[ -s "$dir/log" ]' || fail "the terminal did not start"
focus

run_line "stty size > $dir/size; stty -g > $dir/before"
wait_until '[ -s "$dir/before" ]' || fail "the shell does not take typed lines"
[ "$(cat "$dir/size")" = "$rows $columns" ] || fail "the terminal is $(cat "$dir/size") (rows columns), not $rows $columns"

# Alone on its line: after Ctrl+Z the shell would run the rest of a list.
run_line "$clock"
sixel=$'\eP[0-9;]*q'
wait_until 'log | grep -aqE "$sixel"' || fail "no sixel picture: $(log | tail -c 300 | cat -v)"
# The ticks go on: more than one image is drawn.
wait_until '[ "$(log | grep -aoE "$sixel" | wc -l)" -gt 3 ]' || fail "the picture does not change"

if [ "$suspend" = suspend ]; then
    before=$(log | wc -c)
    keys ctrl+z
    wait_until 'log | tail -c +$before | grep -aq "Stopped"' || fail "Ctrl+Z did not stop the clock"
    log | tail -c +"$before" | grep -aqF $'\e[?25h\e[?1049l' || fail "the terminal was not given back on Ctrl+Z"
    run_line "stty -g > $dir/during"
    wait_until '[ -s "$dir/during" ]' || fail "the shell does not run a line after Ctrl+Z"
    cmp -s "$dir/before" "$dir/during" || fail "modes while stopped: $(cat "$dir/before") / $(cat "$dir/during")"
    stopped=$(log | wc -c)
    run_line fg
    # The whole picture again, on the alternate screen.
    wait_until 'log | tail -c +$stopped | grep -aqF $'"'"'\e[?1049h'"'"'' || fail "fg did not take the screen again"
    wait_until '[ "$(log | tail -c +$stopped | grep -aoE "$sixel" | wc -l)" -gt 1 ]' || fail "no picture after fg"
fi

in_a_pause
keys e
wait_until 'log | grep -aq "Clock stopped."' || fail "a key did not end the clock with its closing line"
# Given back at the end: the last of the restore sequence after the last picture.
tail=$(log | awk -v RS=$'\eP' 'END { print }')
case $tail in
*$'\e[?25h\e[?1049l'*"Clock stopped."*) ;;
*) fail "the terminal was not restored after the last picture: $(printf '%s' "$tail" | tail -c 200 | cat -v)" ;;
esac
# The key was left for the shell, with no reply of the terminal before it:
# with it, this line becomes "echo hello-42".
typed 'cho hello-$((6*7)) > '"$dir"'/hello; stty -g > '"$dir"'/end'
keys Return
wait_until '[ -s "$dir/end" ]' || fail "the shell did not run the line after the clock"
[ "$(cat "$dir/hello" 2>/dev/null)" = hello-42 ] || fail "the key did not reach the shell alone: $(log | tail -c 300 | cat -v)"
cmp -s "$dir/before" "$dir/end" || fail "terminal modes differ: $(cat "$dir/before") / $(cat "$dir/end")"
echo "ok: $name ${columns}x$rows ${suspend}"
