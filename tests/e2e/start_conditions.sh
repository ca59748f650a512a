#!/usr/bin/env bash
# A window program started as launchers and odd environments start it (run
# under xvfb-run with -noreset):
# - with standard output and error closed (and input, for the window clock)
#   it still shows its window;
# - without a session bus it starts none (no dbus-launch --autolaunch) and
#   leaves no process behind;
# - a QT_SCALE_FACTOR no window can be shown at is refused, naming it.
#   start_conditions.sh TITLE [NAME=VALUE...] PROGRAM
#   (TITLE: a pattern of the window's title)
set -euo pipefail

title=$1
shift
dir=$(mktemp -d)
chmod 700 "$dir"
pid= clock_pid=
cleanup() {
    [ -n "$clock_pid" ] && kill -KILL "$clock_pid" 2>/dev/null || true
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    exec 7>&- 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

no_clock_setting=()
if setpriv --bounding-set=-sys_time true 2>/dev/null; then
    no_clock_setting=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time)
fi
mkdir -m 700 "$dir/runtime"
# "${clean[@]}" [NAME=VALUE...] "${program[@]}": the program with no session
# bus, no system bus, no runtime folder, plus the settings given.
clean=(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS -u QT_SCALE_FACTOR
    -u XDG_RUNTIME_DIR DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus")
program=("${no_clock_setting[@]}" env "$@")
runtime=XDG_RUNTIME_DIR=$dir/runtime

# Input that never ends: for the DOS clock the end of input is a key.
mkfifo "$dir/input"
exec 7<>"$dir/input"

shows_window() {
    timeout 20 xdotool search --all --sync --onlyvisible --pid "$1" --name "$title" >/dev/null 2>&1
}

# Closed output and error, and no XDG_RUNTIME_DIR, so that Qt warns at once:
# the warning must not go into the X connection.
"${clean[@]}" "${program[@]}" <"$dir/input" >&- 2>&- &
pid=$!
shows_window "$pid" || fail "with output and error closed, no window appeared"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
if [[ $* != *CLOCK_DISPLAY=* ]]; then
    "${clean[@]}" "${program[@]}" <&- >&- 2>&- &
    pid=$!
    shows_window "$pid" || fail "with input, output and error closed, no window appeared"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
fi
echo "ok: shows its window with standard streams closed"

# No session bus: every program the process and its children start is
# traced, and its session is empty once it has ended.
setsid strace -f -qq -e trace=execve -o "$dir/trace" "${clean[@]}" "$runtime" "${program[@]}" \
    <"$dir/input" >"$dir/out" 2>"$dir/err" &
pid=$!
session=$pid
# The program itself, once strace and the wrappers have started it.
name=$(basename "${*: -1}")
for _ in $(seq 200); do
    clock_pid=$(pgrep -s "$session" -x "$name" || true)
    [ -n "$clock_pid" ] && break
    sleep 0.05
done
[ -n "$clock_pid" ] || fail "the program did not start: $(cat "$dir/err")"
shows_window "$clock_pid" || fail "without a session bus, no window appeared: $(cat "$dir/err")"
kill "$clock_pid"
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM"
wait "$pid" 2>/dev/null || true
pid=
launched=$(grep -F 'execve(' "$dir/trace" | grep -F -e dbus-launch -e dbus-daemon | head -n 1 || true)
[ -z "$launched" ] || fail "without a session bus, the program started one: $launched"
for _ in $(seq 40); do
    left=$(ps -o pid=,args= -s "$session" 2>/dev/null || true)
    [ -z "$left" ] && break
    sleep 0.05
done
[ -z "$left" ] || fail "processes left behind: $left"
echo "ok: no session bus started, nothing left behind"

# A scale factor no window shows at: refused with the variable named.
for factor in 0 -1 NaN 1e9; do
    status=0
    timeout -k 5 20 "${clean[@]}" "$runtime" QT_SCALE_FACTOR="$factor" "${program[@]}" \
        </dev/null >"$dir/out" 2>"$dir/err" || status=$?
    [ "$status" = 1 ] || fail "QT_SCALE_FACTOR=$factor: exit status $status, not 1: $(cat "$dir/err")"
    grep -qF "QT_SCALE_FACTOR=$factor is not a usable scale factor" "$dir/err" ||
        fail "QT_SCALE_FACTOR=$factor: no message naming it: $(cat "$dir/err")"
done
echo "ok: unusable scale factors refused"
