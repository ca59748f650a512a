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
# ratios of the medians, ours over the peer's. For the window, the times the
# program (all its threads) and the X server went to sleep and woke, a tick.
#
# --places runs only the places named (comma-separated, from the list
# above). --baseline runs a second build of the DOS clock (another build
# folder's dos/clock, or the program itself) in each place beside the first,
# started at the same moment: its figures and ours over its are printed too.
#
#   bench/peers/dos_side_by_side.sh [--seconds N] [--runs N] [--build DIR]
#       [--places tmux-80x24,tmux-160x50,xterm-sixel,kitty,window] [--baseline DIR|PROGRAM]
set -euo pipefail

seconds=60
runs=3
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
all_places=(tmux-80x24 tmux-160x50 xterm-sixel kitty window)
places=("${all_places[@]}")
baseline=
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --places) IFS=, read -r -a places <<<"$2"; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    -h | --help) sed -n '2,26p' "$0"; exit 0 ;;
    *) echo "dos_side_by_side.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
for value in "$seconds" "$runs"; do
    [[ $value =~ ^[1-9][0-9]*$ ]] || { echo "dos_side_by_side.sh: want a whole number above 0, not '$value'" >&2; exit 2; }
done
for place in "${places[@]}"; do
    [[ " ${all_places[*]} " == *" $place "* ]] || { echo "dos_side_by_side.sh: no place '$place' (${all_places[*]})" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
dos_clock=$build/dos/clock
usage=$build/bench/peers/peer-usage
if [[ -n $baseline ]]; then
    [[ -d $baseline ]] && baseline=$baseline/dos/clock
    baseline=$(realpath "$baseline")
fi
for program in "$dos_clock" "$usage" ${baseline:+"$baseline"}; do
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
wanted() { [[ " ${places[*]} " == *" $1 "* ]]; }
one_run()
{
    local -A program_of extra_of
    local pid terminal server display name who clock
    local -A clock_of=([ours]=$dos_clock)
    [[ -n $baseline ]] && clock_of[base]=$baseline
    for who in "${!clock_of[@]}"; do
        clock=${clock_of[$who]}
        if wanted tmux-80x24; then
            in_tmux "${who}80" 80 24 env CLOCK_DISPLAY=terminal "$clock"; program_of[$who:tmux-80x24]=$pid
        fi
        if wanted tmux-160x50; then
            in_tmux "${who}160" 160 50 env CLOCK_DISPLAY=terminal "$clock"; program_of[$who:tmux-160x50]=$pid
        fi
        if wanted xterm-sixel; then
            in_xterm env CLOCK_DISPLAY=terminal "$clock"; program_of[$who:xterm-sixel]=$pid; extra_of[$who:xterm-sixel]=$terminal
        fi
        if wanted kitty; then
            in_kitty env CLOCK_DISPLAY=terminal "$clock"; program_of[$who:kitty]=$pid; extra_of[$who:kitty]=$terminal
        fi
        if wanted window; then
            new_display
            DISPLAY=$display CLOCK_DISPLAY=window "${sandbox[@]}" "$clock" </dev/null >/dev/null 2>&1 &
            program_of[$who:window]=$!; extra_of[$who:window]=$server; started+=("$!")
        fi
    done
    if wanted tmux-80x24; then in_tmux peer80 80 24 tty-clock -s; program_of[peer:tmux-80x24]=$pid; fi
    if wanted tmux-160x50; then in_tmux peer160 160 50 tty-clock -s; program_of[peer:tmux-160x50]=$pid; fi
    if wanted xterm-sixel; then
        in_xterm tty-clock -s; program_of[peer:xterm-sixel]=$pid; extra_of[peer:xterm-sixel]=$terminal
    fi
    if wanted kitty; then in_kitty tty-clock -s; program_of[peer:kitty]=$pid; extra_of[peer:kitty]=$terminal; fi
    if wanted window; then
        new_display
        DISPLAY=$display xclock -update 1 >/dev/null 2>&1 &
        program_of[peer:window]=$!; extra_of[peer:window]=$server; started+=("$!")
    fi
    sleep 5

    local pids=() key
    for key in "${!program_of[@]}"; do pids+=("${program_of[$key]}"); done
    for key in "${!extra_of[@]}"; do pids+=("${extra_of[$key]}"); done
    # The voluntary context switches of all a process's threads.
    switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
    local -A switches_before
    for key in "${!program_of[@]}"; do
        [[ $key == *:window ]] || continue
        switches_before[$key]="$(switches "${program_of[$key]}") $(switches "${extra_of[$key]}")"
    done
    local report
    report=$("$usage" "$seconds" "${pids[@]}")
    for key in "${!switches_before[@]}"; do
        local program_before server_before
        read -r program_before server_before <<<"${switches_before[$key]}"
        samples[$key:wakes]+="$(awk -v a="$program_before" -v b="$(switches "${program_of[$key]}")" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }') "
        samples[$key:server_wakes]+="$(awk -v a="$server_before" -v b="$(switches "${extra_of[$key]}")" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }') "
    done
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
header=(place measure "clock ms/tick (min-max)" "peer ms/tick (min-max)" ratio)
[[ -n $baseline ]] && header+=("before ms/tick (min-max)" "clock/before")
printf '%-12s %-24s %22s %22s %7s' "${header[@]:0:5}"
[[ -n $baseline ]] && printf ' %24s %12s' "${header[@]:5}"
echo
for place in "${places[@]}"; do
    for measure in program extra both wakes server_wakes; do
        [[ $measure != program && $place == tmux-* ]] && continue
        [[ $measure == *wakes && $place != window ]] && continue
        case $measure-$place in
        program-*) label="program" ;;
        extra-xterm-sixel) label="xterm" ;;
        extra-kitty) label="kitty" ;;
        both-kitty) label="program + kitty" ;;
        extra-window) label="X server" ;;
        both-xterm-sixel) label="program + xterm" ;;
        both-window) label="program + X server" ;;
        wakes-window) label="program wake-ups" ;;
        server_wakes-window) label="X server wake-ups" ;;
        esac
        read -r ours_median ours_min ours_max < <(stats <<<"${samples[ours:$place:$measure]}")
        read -r peer_median peer_min peer_max < <(stats <<<"${samples[peer:$place:$measure]}")
        ratio=$(awk -v a="$ours_median" -v b="$peer_median" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
        printf '%-12s %-24s %8s (%s-%s) %8s (%s-%s) %7s' "$place" "$label" "$ours_median" "$ours_min" "$ours_max" \
            "$peer_median" "$peer_min" "$peer_max" "$ratio"
        if [[ -n $baseline ]]; then
            read -r base_median base_min base_max < <(stats <<<"${samples[base:$place:$measure]}")
            ratio=$(awk -v a="$ours_median" -v b="$base_median" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
            printf ' %10s (%s-%s) %12s' "$base_median" "$base_min" "$base_max" "$ratio"
        fi
        echo
    done
done
[[ -n $baseline ]] && echo "(before: $baseline)"
echo "($runs runs of $seconds s from $began UTC)"
