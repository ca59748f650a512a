#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a throw-away
# root (nothing is installed on this machine) and checks it: its files, its
# declared dependencies, that dpkg installs and purges it in a throw-away
# root, that a fresh machine could install it, and that the packaged programs
# run.
#   scripts/check-package.sh [BUILD_DIR]        (default: build)
# The package itself is left in BUILD_DIR/package-check/ for inspection.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=packaging/check-tree.sh
source "$repo/packaging/check-tree.sh"

[[ $# -le 1 ]] || { echo "usage: $0 [BUILD_DIR]" >&2; exit 2; }
build=$(cd "${1:-$repo/build}" && pwd)
[[ -f $build/CPackConfig.cmake ]] || { echo "$build is not a configured build dir (no CPackConfig.cmake)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/clock-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
mapfile -t programs < <(expected_programs "$build")

step() { echo "== $*"; }

step "building the package"
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
fi
shopt -s nullglob
debs=("$work"/out/clock_*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] || { echo "FAIL: expected one clock_*.deb, found: ${debs[*]:-none}" >&2; exit 1; }
deb=${debs[0]}
mkdir -p "$build/package-check"
cp "$deb" "$build/package-check/"
echo "$(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

step "control fields"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Suggests
depends=$(dpkg-deb -f "$deb" Depends)
# The package names of Depends, one a line, alternatives included.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ (].*//' | sed '/^$/d' | sort -u)
declares() { grep -qx -- "$1" <<<"$depends_names"; }

required=(fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35)
for name in "${programs[@]}"; do
    case $name in
    clock-dos) required+=(libchafa0) ;;
    clock-win) required+=(libqt6widgets6 libqt6dbus6 libcanberra0) ;;
    esac
done
for package in "${required[@]}"; do
    declares "$package" || fail "Depends lacks $package"
done

step "files"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root" /usr "$build"
for name in "${programs[@]}"; do
    program=$work/root/usr/bin/$name
    [[ -f $program ]] || continue
    file -b "$program" | grep -q ', stripped' || fail "/usr/bin/$name is not stripped"
done

# Every library a packaged program links to must come from a declared
# package, or a fresh machine would lack it.
step "libraries against Depends"
owner_of()
{
    local path=$1 candidate
    for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
        dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return
    done
}
for name in "${programs[@]}"; do
    program=$work/root/usr/bin/$name
    [[ -f $program ]] || continue
    if ldd "$program" | grep -q 'not found'; then
        fail "/usr/bin/$name: $(ldd "$program" | grep 'not found' | tr -s ' \t' ' ')"
    fi
    while read -r soname; do
        path=$(ldd "$program" | awk -v lib="$soname" '$1 == lib && $2 == "=>" { print $3 }')
        [[ -n $path ]] || continue
        package=$(owner_of "$path")
        if [[ -z $package ]]; then
            fail "/usr/bin/$name needs $soname ($path), which no package owns"
        elif ! declares "$package"; then
            fail "/usr/bin/$name needs $soname from $package, which Depends lacks"
        fi
    done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

# dpkg itself installs and removes it in a throw-away root. The root has no
# other package, so the dependencies (checked above and below) are not
# asked for here.
step "installing and purging with dpkg in a throw-away root"
droot=$work/dpkg-root
mkdir -p "$droot/var/lib/dpkg/updates" "$droot/var/lib/dpkg/info"
: >"$droot/var/lib/dpkg/status"
if ! dpkg --root="$droot" --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1; then
    fail "dpkg cannot install the package: $(grep -v -e 'depends on' -e 'is not installed' "$work/dpkg.log" | tail -n 5)"
else
    [[ $(dpkg-query --admindir="$droot/var/lib/dpkg" -W -f='${Status}' clock 2>/dev/null) == "install ok installed" ]] \
        || fail "dpkg does not report clock as installed"
    for name in "${programs[@]}"; do
        [[ -x $droot/usr/bin/$name ]] || fail "dpkg did not install /usr/bin/$name"
    done
    if ! dpkg --root="$droot" --log=/dev/null --purge clock >>"$work/dpkg.log" 2>&1; then
        fail "dpkg cannot purge the package: $(tail -n 5 "$work/dpkg.log")"
    else
        left=$(cd "$droot" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
        [[ -z $left ]] || fail "purging the package leaves: $left"
    fi
fi

# A fresh machine: apt resolves the package against a dpkg status that holds
# only a minimal system (essential and required packages, apt, and what they
# depend on). Nothing is installed (--simulate).
step "installing on a fresh machine, simulated"
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
    awk -f "$repo/packaging/minimal-status.awk" /var/lib/dpkg/status >"$work/status"
    if apt-get install --simulate --no-install-recommends -o Dir::State::status="$work/status" \
        "$deb" >"$work/apt.log" 2>&1; then
        echo "apt would install $(grep -c '^Inst ' "$work/apt.log") packages"
        grep -q '^Inst clock ' "$work/apt.log" || fail "apt's simulation does not install clock: $(tail -n 5 "$work/apt.log")"
    else
        fail "apt cannot install the package on a fresh machine:
$(grep -v '^\(Inst\|Conf\) ' "$work/apt.log" | tail -n 20)"
    fi
elif [[ ${CI:-} == true ]]; then
    fail "no package lists in /var/lib/apt/lists to simulate the installation with (run apt-get update)"
else
    skipped="the simulated installation: no package lists in /var/lib/apt/lists (run apt-get update)"
    echo "skipped: $skipped"
fi

step "the packaged programs run"
runtime=$work/runtime
mkdir -m 0700 "$runtime"
for name in "${programs[@]}"; do
    program=$work/root/usr/bin/$name
    [[ -x $program ]] || continue
    case $name in
    clock-dos)
        set +e
        output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY "$program" </dev/null 2>"$work/stderr" | cat)
        status=${PIPESTATUS[0]}
        set -e
        expected=$'Graphics error: Graphics hardware not detected\nPress any key to halt:'
        [[ $status -eq 1 && $output == "$expected" ]] \
            || fail "clock-dos without a display: status $status, output \"$output\", errors \"$(cat "$work/stderr")\""
        ;;
    clock-win)
        set +e
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
            timeout 20 "$program" </dev/null >/dev/null 2>"$work/stderr"
        status=$?
        set -e
        [[ $status -eq 1 && -s $work/stderr ]] \
            || fail "clock-win without a display: status $status (want 1 and a message), errors \"$(cat "$work/stderr")\""
        ;;
    esac
    # Started on a display, a clock keeps running until it is stopped.
    if ! command -v xvfb-run >/dev/null; then
        fail "xvfb-run is missing: $name cannot be started on a display (xvfb)"
        continue
    fi
    set +e
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM CLOCK_DISPLAY=window XDG_RUNTIME_DIR="$runtime" \
        xvfb-run -a -s "-screen 0 1280x1024x24" timeout 4 "$program" </dev/null >/dev/null 2>"$work/stderr"
    status=$?
    set -e
    [[ $status -eq 124 ]] || fail "$name on a display ended early with status $status: $(cat "$work/stderr")"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
if [[ -n ${skipped:-} ]]; then
    # A skipped test to CTest (SKIP_RETURN_CODE), named at the end of `make test`.
    echo "package $(basename "$deb"): the other checks passed; skipped $skipped"
    exit 77
fi
echo "package $(basename "$deb"): all checks passed"
