#!/usr/bin/env bash
# What a real kitty on the X display of $DISPLAY shows of the clock's kitty
# frames: TICKS ticks (with a minute and an hour step), each after the first
# an edit of the image kitty holds, played into kitty at its own cell size;
# the screenshot afterwards must be the last frame's picture, pixel for pixel.
#   kitty_picture_e2e.sh FRAMES_TOOL [TICKS]
set -euo pipefail

frames=$1
ticks=${2:-90}

dir=$(mktemp -d)
kitty_pid=
cleanup() {
    [ -n "$kitty_pid" ] && kill "$kitty_pid" 2>/dev/null || true
    [ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# kitty draws with OpenGL: Mesa's software renderer, there being no GPU. No
# user configuration, the cells from the window's top-left corner, no cursor
# blinking over the picture.
LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=80c -o initial_window_height=24c \
    -o remember_window_size=no -o placement_strategy=top-left -o cursor_blink_interval=0 \
    -e sh -c "exec '$frames' play kitty '$dir' '$ticks' 2>'$dir/errors'" >"$dir/kitty-errors" 2>&1 &
kitty_pid=$!

for _ in $(seq 600); do
    [ -e "$dir/done" ] && break
    kill -0 "$kitty_pid" 2>/dev/null || fail "kitty ended: $(cat "$dir/errors" "$dir/kitty-errors" 2>/dev/null)"
    sleep 0.1
done
[ -e "$dir/done" ] || fail "the frames were not all played: $(cat "$dir/errors" "$dir/kitty-errors" 2>/dev/null)"

# kitty may still be drawing: wait until two screenshots a moment apart agree.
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
