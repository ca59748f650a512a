#!/usr/bin/env bash
# Runs the window clock and xclock (the reference: `xclock -update 1`) side by
# side on one Xvfb display and prints, for each, the time from launch until its
# window is mapped and viewable, the CPU time it used per second afterwards,
# and its resident memory at the end, with the clock-to-xclock ratios.
#
#   bench/win/peer.sh [--seconds N] [--clock PATH]
#
# Without a display of its own it starts one with xvfb-run.
set -euo pipefail

seconds=60
clock=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --clock) clock="$2"; shift 2 ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        *) echo "peer.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "peer.sh: --seconds wants a whole number above 0, not '$seconds'" >&2
    exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
[[ -n "$clock" ]] || clock="$here/../../build/win/clock"
if [[ ! -x "$clock" ]]; then
    echo "peer.sh: no window clock at $clock (build it, or pass --clock)" >&2
    exit 2
fi
for tool in xclock xdotool xvfb-run; do
    command -v "$tool" >/dev/null || { echo "peer.sh: $tool is missing" >&2; exit 2; }
done

if [[ -z "${CLOCK_PEER_INNER:-}" ]]; then
    export CLOCK_PEER_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --seconds "$seconds" --clock "$clock"
fi

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# launch NAME WINDOW-NAME-PATTERN COMMAND... : start it, wait for its window.
declare -A pid_of startup_ms cpu_at_map
launch() {
    local name="$1" pattern="$2"; shift 2
    local t0 t1
    t0=$(now_ns)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    if ! timeout 30 xdotool search --sync --onlyvisible --name "$pattern" >/dev/null; then
        echo "peer.sh: the window of $name did not appear" >&2
        exit 1
    fi
    t1=$(now_ns)
    pid_of[$name]=$pid
    startup_ms[$name]=$(( (t1 - t0) / 1000000 ))
    cpu_at_map[$name]=$(cpu_ticks "$pid")
}

QT_QPA_PLATFORM=xcb launch clock '^Clock - ' "$clock"
launch xclock '^xclock$' xclock -update 1

sleep "$seconds"

hz=$(getconf CLK_TCK)
report() {
    local name="$1" pid="${pid_of[$1]}"
    local used=$(( $(cpu_ticks "$pid") - ${cpu_at_map[$1]} ))
    # CPU ms per second of running, i.e. per tick of a one-second clock.
    cpu_ms[$name]=$(awk -v t="$used" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", t * 1000 / hz / s }')
    rss[$name]=$(rss_kib "$pid")
}
declare -A cpu_ms rss
report clock
report xclock

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf 'Run of %d s on one Xvfb display (1280x1024x24)\n' "$seconds"
printf '%-8s %14s %16s %12s\n' program "start-up ms" "CPU ms per s" "RSS KiB"
for name in clock xclock; do
    printf '%-8s %14s %16s %12s\n' "$name" "${startup_ms[$name]}" "${cpu_ms[$name]}" "${rss[$name]}"
done
printf '%-8s %14s %16s %12s\n' ratio \
    "$(ratio "${startup_ms[clock]}" "${startup_ms[xclock]}")" \
    "$(ratio "${cpu_ms[clock]}" "${cpu_ms[xclock]}")" \
    "$(ratio "${rss[clock]}" "${rss[xclock]}")"
echo "(start-up: launch until the window is mapped and viewable; CPU: from then on; clock ticks of 1/$hz s)"
