#!/usr/bin/env bash
# The DOS clock beside its peers, each in a terminal or display of its own and
# all at the same time, so that the machine's load falls on all alike:
#
#   tmux 80x24 and 160x50 (symbols): the DOS clock beside `tty-clock -s`;
#   xterm -ti vt340 (sixel, found by asking xterm): the same pair, the
#       program's CPU and xterm's;
#   kitty 80x24 on an Xvfb (kitty graphics, software GL): the same pair, the
#       program's CPU and kitty's;
#   a 1280x1024 Xvfb each: the DOS clock in a window beside `xclock -update 1`,
#       the program's CPU and the X server's.
#
# Every one ticks once a second. After 5 s of warming up, the CPU time of each
# process is taken over SECONDS (its CPU clock, all threads); that is done
# RUNS times, everything started afresh each time. Printed per program and
# place: the median CPU per tick in ms with the least and the most, and the
# ratios of the medians, ours over the peer's.
#
#   bench/peers/dos_side_by_side.sh [--seconds N] [--runs N] [--build DIR]
set -euo pipefail

seconds=60
runs=3
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h | --help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "dos_side_by_side.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
for value in "$seconds" "$runs"; do
    [[ $value =~ ^[1-9][0-9]*$ ]] || { echo "dos_side_by_side.sh: want a whole number above 0, not '$value'" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
dos_clock=$build/dos/clock
usage=$build/bench/peers/peer-usage
for program in "$dos_clock" "$usage"; do
    [[ -x $program ]] || { echo "dos_side_by_side.sh: $program is missing (build the tree)" >&2; exit 2; }
done
for tool in Xvfb xterm kitty xclock tty-clock tmux setpriv pgrep ps; do
    command -v "$tool" >/dev/null || { echo "dos_side_by_side.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/clock-dos-peers.XXXXXX")
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
export LANG=C.UTF-8
unset LC_ALL TMUX
started=()
sockets=()
cleanup()
{
    local pid socket
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    for socket in "${sockets[@]}"; do tmux -S "$socket" kill-server 2>/dev/null || true; done
    sleep 0.3
    rm -rf "$work"
}
trap cleanup EXIT

# Our program cannot set the clock and finds no system bus.
sandbox=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent)

display_base=$((300 + RANDOM % 500))
# new_display: starts an Xvfb of its own, sets $display and $server.
new_display()
{
    local n tries
    for ((n = display_base; n < display_base + 200; n++)); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        server=$!
        started+=("$server")
        for ((tries = 0; tries < 100; tries++)); do
            [[ -e /tmp/.X11-unix/X$n ]] && break
            sleep 0.05
        done
        display=:$n
        display_base=$((n + 1))
        return 0
    done
    echo "dos_side_by_side.sh: no free display" >&2
    exit 1
}

# in_tmux NAME COLUMNS ROWS COMMAND...: sets $pid to the pane's program.
in_tmux()
{
    local name=$1 columns=$2 rows=$3; shift 3
    local socket=$work/$name.sock
    sockets+=("$socket")
    tmux -S "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
        "TERM=tmux-256color exec $(printf '%q ' "${sandbox[@]}" "$@")"
    pid=$(tmux -S "$socket" list-panes -F '#{pane_pid}')
}

# in_xterm COMMAND...: sets $pid to the program and $terminal to xterm.
in_xterm()
{
    new_display
    DISPLAY=$display xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 80x24 \
        -e "${sandbox[@]}" "$@" &
    terminal=$!
    started+=("$terminal")
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        pid=$(pgrep -P "$terminal" | head -n 1 || true)
        [[ -n $pid ]] && return 0
        sleep 0.05
    done
    echo "dos_side_by_side.sh: xterm started nothing" >&2
    exit 1
}

# in_kitty COMMAND...: sets $pid to the program and $terminal to kitty.
in_kitty()
{
    new_display
    # kitty draws with OpenGL: Mesa's software renderer, there being no GPU.
    DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=80c \
        -o initial_window_height=24c -o remember_window_size=no -e "${sandbox[@]}" "$@" \
        >"$work/kitty.$display.log" 2>&1 &
    terminal=$!
    started+=("$terminal")
    local tries
    for ((tries = 0; tries < 200; tries++)); do
        # kitty keeps a forked copy of itself beside the program it starts.
        pid=$(ps -o pid=,comm= --ppid "$terminal" | awk '$2 != "kitty" { print $1; exit }' || true)
        [[ -n $pid ]] && return 0
        sleep 0.05
    done
    echo "dos_side_by_side.sh: kitty started nothing:" >&2
    cat "$work/kitty.$display.log" >&2
    exit 1
}

declare -A samples
places=(tmux-80x24 tmux-160x50 xterm-sixel kitty window)
one_run()
{
    local -A program_of extra_of
    local pid terminal server display name
    in_tmux ours80 80 24 env CLOCK_DISPLAY=terminal "$dos_clock"; program_of[ours:tmux-80x24]=$pid
    in_tmux peer80 80 24 tty-clock -s; program_of[peer:tmux-80x24]=$pid
    in_tmux ours160 160 50 env CLOCK_DISPLAY=terminal "$dos_clock"; program_of[ours:tmux-160x50]=$pid
    in_tmux peer160 160 50 tty-clock -s; program_of[peer:tmux-160x50]=$pid
    in_xterm env CLOCK_DISPLAY=terminal "$dos_clock"; program_of[ours:xterm-sixel]=$pid; extra_of[ours:xterm-sixel]=$terminal
    in_xterm tty-clock -s; program_of[peer:xterm-sixel]=$pid; extra_of[peer:xterm-sixel]=$terminal
    in_kitty env CLOCK_DISPLAY=terminal "$dos_clock"; program_of[ours:kitty]=$pid; extra_of[ours:kitty]=$terminal
    in_kitty tty-clock -s; program_of[peer:kitty]=$pid; extra_of[peer:kitty]=$terminal
    new_display
    DISPLAY=$display CLOCK_DISPLAY=window "${sandbox[@]}" "$dos_clock" </dev/null >/dev/null 2>&1 &
    program_of[ours:window]=$!; extra_of[ours:window]=$server; started+=("$!")
    new_display
    DISPLAY=$display xclock -update 1 >/dev/null 2>&1 &
    program_of[peer:window]=$!; extra_of[peer:window]=$server; started+=("$!")
    sleep 5

    local pids=() key
    for key in "${!program_of[@]}"; do pids+=("${program_of[$key]}"); done
    for key in "${!extra_of[@]}"; do pids+=("${extra_of[$key]}"); done
    local report
    report=$("$usage" "$seconds" "${pids[@]}")
    [[ -n ${PEERS_DEBUG:-} ]] && echo "$report" >&2
    cpu_of() { sed -n "s/^pid=$1 cpu_ns=\\([0-9]*\\).*/\\1/p" <<<"$report"; }
    for key in "${!program_of[@]}"; do
        local own extra=0
        own=$(cpu_of "${program_of[$key]}")
        [[ -n ${extra_of[$key]:-} ]] && extra=$(cpu_of "${extra_of[$key]}")
        if [[ -z $own || -z $extra ]]; then
            echo "dos_side_by_side.sh: ${key%%:*} in ${key#*:} did not run to the end" >&2
            exit 1
        fi
        samples[$key:program]+="$(awk -v c="$own" -v s="$seconds" 'BEGIN { printf "%.3f", c / 1e6 / s }') "
        samples[$key:both]+="$(awk -v c="$own" -v e="${extra:-0}" -v s="$seconds" 'BEGIN { printf "%.3f", (c + e) / 1e6 / s }') "
        samples[$key:extra]+="$(awk -v e="${extra:-0}" -v s="$seconds" 'BEGIN { printf "%.3f", e / 1e6 / s }') "
    done

    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    for socket in "${sockets[@]}"; do tmux -S "$socket" kill-server 2>/dev/null || true; done
    started=()
    sockets=()
    sleep 1
}

began=$(date -u +%H:%M)
for ((run = 1; run <= runs; run++)); do
    one_run
done

# A figure missing (a program that did not run) prints nothing and ends the script.
stats() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
printf '%-12s %-24s %22s %22s %7s\n' place measure "clock ms/tick (min-max)" "peer ms/tick (min-max)" ratio
for place in "${places[@]}"; do
    for measure in program extra both; do
        [[ $measure != program && $place == tmux-* ]] && continue
        case $measure-$place in
        program-*) label="program" ;;
        extra-xterm-sixel) label="xterm" ;;
        extra-kitty) label="kitty" ;;
        both-kitty) label="program + kitty" ;;
        extra-window) label="X server" ;;
        both-xterm-sixel) label="program + xterm" ;;
        both-window) label="program + X server" ;;
        esac
        read -r ours_median ours_min ours_max < <(stats <<<"${samples[ours:$place:$measure]}")
        read -r peer_median peer_min peer_max < <(stats <<<"${samples[peer:$place:$measure]}")
        ratio=$(awk -v a="$ours_median" -v b="$peer_median" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
        printf '%-12s %-24s %8s (%s-%s) %8s (%s-%s) %7s\n' "$place" "$label" "$ours_median" "$ours_min" "$ours_max" \
            "$peer_median" "$peer_min" "$peer_max" "$ratio"
    done
done
echo "($runs runs of $seconds s from $began UTC)"
