#!/bin/sh
# The program with QT_QPA_PLATFORM naming no installed Qt platform, no
# graphical display and no terminal: no abort inside Qt, but the window
# counts as not there (saying why), then the graphics error and status 1.
clock="$1"
status=0
expected="Graphics error: Graphics hardware not detected
Press any key to halt:"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

for display in unset window; do
    for platform in bogus 'bogus;nothing:size=10x10'; do
        if [ "$display" = unset ]; then
            out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY QT_QPA_PLATFORM="$platform" "$clock" </dev/null 2>"$errors")
        else
            out=$(env -u DISPLAY -u WAYLAND_DISPLAY CLOCK_DISPLAY="$display" QT_QPA_PLATFORM="$platform" "$clock" </dev/null 2>"$errors")
        fi
        code=$?
        case="CLOCK_DISPLAY $display, QT_QPA_PLATFORM=$platform"
        if [ "$code" -ne 1 ]; then
            echo "$case: exit status $code, expected 1"
            status=1
        fi
        if [ "$out" != "$expected" ]; then
            echo "$case: output '$out'"
            status=1
        fi
        if ! grep -qF "window display: QT_QPA_PLATFORM=$platform names no Qt platform plugin" "$errors"; then
            echo "$case: standard error does not say why:"
            cat "$errors"
            status=1
        fi
    done
done
exit $status
