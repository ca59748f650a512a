#!/usr/bin/env bash
# What a real terminal on the X display of $DISPLAY shows of the clock's
# picture frames: TICKS ticks (with a minute and an hour step), played into
# the terminal at its own cell size, each after the first an edit of what it
# shows; the screenshot afterwards must be the last frame's picture, pixel
# for pixel. MODE sixel plays into xterm -ti vt340 (or into TERMINAL:
# mlterm, konsole, at COLUMNS × ROWS), kitty into kitty, which keeps the
# image and has the ticks edit it in place. With "asked" the terminal's own
# variables are gone (as over ssh) and its answer to the query tells how it
# lays sixel images.
#   terminal_picture_e2e.sh MODE FRAMES_TOOL [TICKS] [TERMINAL [COLUMNS ROWS [asked]]]
set -euo pipefail

mode=$1
frames=$2
ticks=${3:-90}
sixel_terminal=${4:-xterm}
columns=${5:-80}
rows=${6:-24}
asked=${7:-}

dir=$(mktemp -d)
. "$(dirname "$0")/x_terminal.sh"
cleanup() {
    stop_terminal
    [ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

play="exec '$frames' play $mode '$dir' '$ticks' 2>'$dir/errors'"
[ "$asked" = asked ] && play="exec env -u KONSOLE_VERSION -u MLTERM '$frames' play $mode '$dir' '$ticks' asked 2>'$dir/errors'"
case $mode in
sixel)
    terminal=$sixel_terminal
    start_terminal "$terminal" "$columns" "$rows" sh -c "$play"
    ;;
kitty)
    terminal=kitty
    # kitty draws with OpenGL: Mesa's software renderer, there being no GPU.
    # No user configuration, the cells from the window's top-left corner, no
    # cursor blinking over the picture.
    LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=80c -o initial_window_height=24c \
        -o remember_window_size=no -o placement_strategy=top-left -o cursor_blink_interval=0 \
        -e sh -c "$play" >"$dir/terminal-errors" 2>&1 &
    terminal_pid=$!
    ;;
*) fail "MODE is sixel or kitty, not '$mode'" ;;
esac
errors() { cat "$dir/errors" "$dir/terminal-errors" 2>/dev/null; }

for _ in $(seq 600); do
    [ -e "$dir/done" ] && break
    kill -0 "$terminal_pid" 2>/dev/null || fail "$terminal ended: $(errors)"
    sleep 0.1
done
[ -e "$dir/done" ] || fail "the frames were not all played: $(errors)"

# The terminal may still be drawing: wait until two screenshots a moment
# apart agree.
shot() { xwd -silent -root >"$dir/$1.xwd"; }
shot a
for _ in $(seq 50); do
    sleep 0.2
    shot b
    cmp -s "$dir/a.xwd" "$dir/b.xwd" && break
    mv "$dir/b.xwd" "$dir/a.xwd"
done
"$frames" compare "$dir" "$dir/a.xwd" || fail "the picture is not the last frame's"
echo "ok"
