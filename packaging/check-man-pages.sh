#!/usr/bin/env bash
# Lints manual pages: groff and man-db must format them without a warning,
# and the NAME line must be one that whatis/apropos can index.
#   check-man-pages.sh PAGE.1...
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: $0 PAGE.1..." >&2; exit 2; }

status=0
for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1 || true)
    warnings+=${warnings:+$'\n'}$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    if [[ -n $warnings ]]; then
        echo "$page: formatting warnings:" >&2
        echo "$warnings" >&2
        status=1
    fi
    name=$(basename "$page" .1)
    if ! lexgrog "$page" | grep -q -- "\"$name - "; then
        echo "$page: the NAME section does not read \"$name - ...\": $(lexgrog "$page" 2>&1)" >&2
        status=1
    fi
done
exit $status
