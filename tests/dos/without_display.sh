#!/bin/sh
# The program with no desktop display and no terminal: the graphics error,
# the prompt, one key (or the end of input), exit status 1.
clock="$1"
status=0
expected="Graphics error: Graphics hardware not detected
Press any key to halt:"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY "$clock" </dev/null 2>/dev/null | od -An -c | tr -s ' \n' ' ')
want=$(printf '%s' "$expected" | od -An -c | tr -s ' \n' ' ')
if [ "$out" != "$want" ]; then
    echo "output at the end of input: $out"
    echo "expected:                   $want"
    status=1
fi

env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY "$clock" </dev/null >/dev/null 2>&1
code=$?
if [ "$code" -ne 1 ]; then
    echo "exit status $code at the end of input, expected 1"
    status=1
fi

# One key is consumed, the rest of the input is left.
rest=$(printf 'xyz' | { env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY "$clock" >/dev/null 2>&1; cat; })
if [ "$rest" != "yz" ]; then
    echo "after one key the input held '$rest', expected 'yz'"
    status=1
fi
# A reader of standard output that has gone does not kill the program with
# SIGPIPE (status 141) as it writes its last lines.
perl -e 'pipe(R, W); close R; open STDOUT, ">&W"; close W; exec @ARGV' \
    env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY "$clock" </dev/null 2>/dev/null
code=$?
if [ "$code" -ne 1 ]; then
    echo "exit status $code with the reader of its output gone, expected 1"
    status=1
fi
exit $status
