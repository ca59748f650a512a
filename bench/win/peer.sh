#!/usr/bin/env bash
# The window clock beside xclock (`xclock -update 1`, the reference) on one
# Xvfb display, in one run. Prints, for each program: the time from launch
# until its window is mapped and viewable, the CPU time it used per second
# (= per tick of a one-second clock) over the run, its wakeups per second,
# and its resident memory at the end; then the ratios clock/xclock. Then it
# runs win_clock_bench on the same display for the cost of one tick with its
# repaint on a real X server.
#
#   bench/win/peer.sh [--seconds N] [--clock PATH] [--bench PATH]
#
# CPU time is read from /proc/PID/task/*/schedstat (nanoseconds, all
# threads); the X server's own work for either client is not in it. The
# window clock runs without the right to set the clock and with the system
# bus out of reach.
set -euo pipefail

seconds=60
clock=""
bench=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --clock) clock="$2"; shift 2 ;;
        --bench) bench="$2"; shift 2 ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) echo "peer.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "peer.sh: --seconds wants a whole number above 0, not '$seconds'" >&2
    exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
[[ -n "$clock" ]] || clock="$here/../../build/win/clock"
[[ -n "$bench" ]] || bench="$(dirname "$clock")/../bench/win/win_clock_bench"
if [[ ! -x "$clock" ]]; then
    echo "peer.sh: no window clock at $clock (build it, or pass --clock)" >&2
    exit 2
fi
for tool in xclock xdotool xvfb-run; do
    command -v "$tool" >/dev/null || { echo "peer.sh: $tool is missing" >&2; exit 2; }
done

if [[ -z "${CLOCK_PEER_INNER:-}" ]]; then
    export CLOCK_PEER_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --seconds "$seconds" --clock "$clock" --bench "$bench"
fi

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
no_clock_setting=()
if setpriv --bounding-set=-sys_time true 2>/dev/null; then
    no_clock_setting=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time)
fi
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
# CPU nanoseconds of all threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
# Context switches of all threads: each is a wakeup or a preemption.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/_ctxt_switches:/ { s += $2 } END { print s + 0 }'; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

declare -A pid_of startup_ms cpu0 sw0 cpu_us wake rss
# launch NAME WINDOW-NAME-PATTERN COMMAND...: start it and wait for its window.
launch() {
    local name="$1" pattern="$2"; shift 2
    local t0 t1
    t0=$(now_ns)
    "$@" >/dev/null 2>"$runtime/$name.err" &
    local pid=$!
    pids+=("$pid")
    # Polled every few ms: xdotool's own --sync looks only twice a second.
    until xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; do
        if (( ($(now_ns) - t0) / 1000000000 > 30 )); then
            echo "peer.sh: the window of $name did not appear: $(cat "$runtime/$name.err")" >&2
            exit 1
        fi
        sleep 0.005
    done
    t1=$(now_ns)
    pid_of[$name]=$pid
    startup_ms[$name]=$(( (t1 - t0) / 1000000 ))
}

# The program resolves its own pid: setpriv and env exec into it.
launch clock '^Clock - ' env QT_QPA_PLATFORM=xcb DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/no-bus" \
    "${no_clock_setting[@]}" "$clock"
launch xclock '^xclock$' xclock -update 1

# Let both settle past their start-up, then measure the steady run.
sleep 2
for name in clock xclock; do
    cpu0[$name]=$(cpu_ns "${pid_of[$name]}")
    sw0[$name]=$(switches "${pid_of[$name]}")
done
sleep "$seconds"
for name in clock xclock; do
    pid=${pid_of[$name]}
    cpu_us[$name]=$(awk -v a="${cpu0[$name]}" -v b="$(cpu_ns "$pid")" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / 1000 / s }')
    wake[$name]=$(awk -v a="${sw0[$name]}" -v b="$(switches "$pid")" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / s }')
    rss[$name]=$(rss_kib "$pid")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf 'Run of %d s on one Xvfb display (1280x1024x24), both programs at once\n' "$seconds"
printf '%-8s %12s %18s %14s %10s\n' program "start-up ms" "CPU us per tick" "wakeups per s" "RSS KiB"
for name in clock xclock; do
    printf '%-8s %12s %18s %14s %10s\n' "$name" "${startup_ms[$name]}" "${cpu_us[$name]}" "${wake[$name]}" "${rss[$name]}"
done
printf '%-8s %12s %18s %14s %10s\n' ratio \
    "$(ratio "${startup_ms[clock]}" "${startup_ms[xclock]}")" \
    "$(ratio "${cpu_us[clock]}" "${cpu_us[xclock]}")" \
    "$(ratio "${wake[clock]}" "${wake[xclock]}")" \
    "$(ratio "${rss[clock]}" "${rss[xclock]}")"
echo "(start-up: launch until the window is mapped and viewable; CPU and wakeups: the $seconds s after a 2 s settling;"
echo " CPU per tick = CPU per second, both programs tick once a second; RSS at the end)"

if [[ -x "$bench" ]]; then
    echo
    echo "One tick with its repaint on this X server (win_clock_bench, QT_QPA_PLATFORM=xcb):"
    QT_QPA_PLATFORM=xcb "$bench" --benchmark_filter='tickAndRepaint|tickOnly|firstFrame' 2>/dev/null \
        | grep -E '^(Benchmark|-|tick|first)'
fi
