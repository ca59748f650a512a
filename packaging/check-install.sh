#!/usr/bin/env bash
# Installs a built tree with `cmake --install` into a throw-away DESTDIR under
# a prefix other than the default, and checks what landed there.
#   check-install.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=packaging/check-tree.sh
source "$here/check-tree.sh"

[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/clock-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=/opt/clock-check

if ! DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
check_tree "$work/root" "$prefix" "$build"

# A plain install copies the programs as built, under their installed names.
for name in $(expected_programs "$build"); do
    built=$build/${name#clock-}/clock
    installed=$work/root$prefix/bin/$name
    if [[ -f $installed ]] && ! cmp -s "$built" "$installed"; then
        fail "$prefix/bin/$name differs from $built"
    fi
done

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed; installed files:" >&2
    (cd "$work/root" && find . -type f | sort) >&2
    exit 1
fi
echo "install tree under $prefix: all checks passed"
