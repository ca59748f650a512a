#!/usr/bin/env bash
# The shortcut keys a manual page names must be the window's own: every menu
# item with a shortcut in the window's design appears in the page as
# "Caption (Key)", and the page names no other shortcut key.
#   check-man-keys.sh DESIGN.cpp PAGE.1
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 DESIGN.cpp PAGE.1" >&2; exit 2; }
design=$1
page=$2

# The page as a reader sees it, each paragraph on one line.
text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null | tr -s ' ')
# "Caption Key" for each menu item with a shortcut, the access-key & dropped.
items=$(sed -n 's/.*MenuDesign [a-z0-9]* *{ *QStringLiteral("\([^"]*\)"), QKeySequence(Qt::Key_\([A-Za-z0-9]*\)).*/\1 \2/p' "$design" | tr -d '&')
[[ -n $items ]] || { echo "$design: no menu item with a shortcut found" >&2; exit 1; }

status=0
keys=()
while read -r caption key; do
    keys+=("$key")
    if ! grep -q -F -- "$caption ($key)" <<<"$text"; then
        echo "$page does not name the menu item \"$caption ($key)\"" >&2
        status=1
    fi
done <<<"$items"
while read -r named; do
    [[ -z $named ]] && continue
    if ! printf '%s\n' "${keys[@]}" | grep -q -x -- "$named"; then
        echo "$page names the shortcut $named, which no menu item has" >&2
        status=1
    fi
done < <(grep -o -E '\((F[0-9]+|Ctrl\+[A-Za-z0-9]+)\)' <<<"$text" | tr -d '()' | sort -u)
exit $status
