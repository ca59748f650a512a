#!/usr/bin/env bash
# What a real xterm -ti vt340 on the X display of $DISPLAY shows of the
# clock's sixel frames: TICKS ticks (with a minute and an hour step), each
# edit drawn over the frames before it, played into xterm at its own cell
# size; the screenshot afterwards must be the last frame's picture, pixel
# for pixel.
#   xterm_sixel_e2e.sh FRAMES_TOOL [TICKS]
set -euo pipefail

frames=$1
ticks=${2:-90}

dir=$(mktemp -d)
xterm_pid=
cleanup() {
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
    [ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 80x24 \
    -e sh -c "exec '$frames' play sixel '$dir' '$ticks' 2>'$dir/errors'" 2>"$dir/xterm-errors" &
xterm_pid=$!

for _ in $(seq 600); do
    [ -e "$dir/done" ] && break
    kill -0 "$xterm_pid" 2>/dev/null || fail "xterm ended: $(cat "$dir/errors" "$dir/xterm-errors" 2>/dev/null)"
    sleep 0.1
done
[ -e "$dir/done" ] || fail "the frames were not all played"

# xterm may still be drawing: wait until two screenshots a moment apart agree.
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
