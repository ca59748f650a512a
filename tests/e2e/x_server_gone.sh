#!/usr/bin/env bash
# A window program whose X server goes away under it: it ends with status 1
# and says so on standard error, no crash. The test starts an Xvfb of its
# own and kills it once the program's window is up.
#   x_server_gone.sh MESSAGE [NAME=VALUE...] PROGRAM
set -euo pipefail

message=$1
shift
dir=$(mktemp -d)
chmod 700 "$dir"
pid= server=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$dir/err" >&2 2>/dev/null || true
    exit 1
}

# -displayfd: the server picks a free number and writes it once it listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/number" 2>/dev/null &
server=$!
for _ in $(seq 200); do
    grep -q '^[0-9]' "$dir/number" 2>/dev/null && break
    sleep 0.05
done
number=$(head -1 "$dir/number")
[ -n "$number" ] || fail "Xvfb did not start"
export DISPLAY=:$number

no_clock_setting=()
if setpriv --bounding-set=-sys_time true 2>/dev/null; then
    no_clock_setting=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time)
fi
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" "${no_clock_setting[@]}" env "$@" \
    >"$dir/out" 2>"$dir/err" </dev/null &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null || fail "no window appeared"

kill "$server"
wait "$server" 2>/dev/null || true
server=
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs 10 s after its X server went away"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 1 ] || fail "exit status $status, expected 1"
grep -qF -- "$message" "$dir/err" || fail "standard error lacks '$message'"
echo "ok: X server gone"
