#!/usr/bin/env bash
# Our clocks beside the programs a user would pick instead, in one go, on one
# Xvfb display and one tmux terminal:
#
#   window:   clock-win (Elegent, Normal after F2, digital after F4) and the
#             DOS clock in a window (CLOCK_DISPLAY=window), beside
#             `xclock -update 1` and `xclock -digital -update 1`;
#   terminal: the DOS clock in tmux (CLOCK_DISPLAY=terminal), beside
#             `tty-clock -s`.
#
# For each it prints the CPU time per tick over a fixed run (every one of them
# ticks once a second; the process's CPU clock), wakeups per second (context
# switches of all its threads), resident memory at the end, the time from
# start to its first frame; for a window also its CPU together with the X
# server's for it alone on the display, and in the terminal the bytes written
# per second and the least a redraw of only the changed cells would have
# needed; then the ratios ours/peer and the goals.
#
#   bench/peers/run.sh [--seconds N] [--runs N] [--solo-seconds N] [--build DIR]
#
#   --seconds N       length of the measured run (default 20)
#   --runs N          start-ups measured per program; the median is shown (default 3)
#   --solo-seconds N  how long each window program runs alone afterwards, the
#                     others stopped, for the X server's share (default 5)
#   --build DIR       the build tree with the clocks and the helpers (default build)
#
# Our programs run without the right to set the clock and with an unreachable
# system bus, so nothing here can change the machine's time.
set -euo pipefail

seconds=20
solo_seconds=5
runs=3
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --solo-seconds) solo_seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h | --help) sed -n '2,28p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
for value in "$seconds" "$runs" "$solo_seconds"; do
    [[ $value =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: want a whole number above 0, not '$value'" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
win_clock=$build/win/clock
dos_clock=$build/dos/clock
first_frame=$build/bench/peers/peer-first-frame
changed_cells=$build/bench/peers/peer-changed-cells
usage=$build/bench/peers/peer-usage
for program in "$win_clock" "$dos_clock" "$first_frame" "$changed_cells" "$usage"; do
    [[ -x $program ]] || { echo "run.sh: $program is missing (build the tree: cmake --build $build)" >&2; exit 2; }
done
for tool in xvfb-run xdotool xwininfo xclock tty-clock tmux script setpriv; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

screen=3200x1200
columns=160
rows=48
if [[ -z ${PEERS_INNER:-} ]]; then
    # The search for a free display starts at a random number, so that runs in
    # parallel with other tests seldom race for the same one.
    PEERS_INNER=1 exec xvfb-run -n $((200 + RANDOM % 600)) -a -s "-screen 0 ${screen}x24" "$0" --seconds "$seconds" --runs "$runs" \
        --solo-seconds "$solo_seconds" --build "$build"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/clock-peers.XXXXXX")
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
export LANG=C.UTF-8
unset LC_ALL
tmux_socket=$work/tmux.sock
kept_pids=()
cleanup()
{
    for pid in "${kept_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    tmux -S "$tmux_socket" kill-server 2>/dev/null || true
    sleep 0.2
    rm -rf "$work"
}
trap cleanup EXIT

# Every program, ours and the peers, starts through the same wrapper.
sandbox=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent)

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

# Ends a start-up run's program: SIGTERM, and after 5 s SIGKILL.
stop()
{
    kill "$1" 2>/dev/null || return 0
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null || true
}

declare -A pid_of start_first start_frame kind_of
names=()

# keep NAME PID KIND: the last start-up run's program stays for the measured
# run; the start-up figures are the medians of the caller's firsts and frames.
keep()
{
    kept_pids+=("$2")
    pid_of[$1]=$2
    kind_of[$1]=$3
    start_first[$1]=$(printf '%s\n' "${firsts[@]}" | median)
    start_frame[$1]=$(printf '%s\n' "${frames[@]}" | median)
    names+=("$1")
}

# ----- Window programs: started through peer-first-frame, which sees the
# map and the drawing through the DAMAGE extension.
slot_x=0
window_program()
{
    local name=$1 key=$2; shift 2
    local firsts=() frames=() run line pid window
    for ((run = 1; run <= runs; run++)); do
        line=$("$first_frame" --log "$work/$name.log" -- "${sandbox[@]}" "$@") \
            || { echo "run.sh: $name did not start: $(tail -n 3 "$work/$name.log")" >&2; exit 1; }
        pid=$(field pid "$line")
        window=$(field window "$line")
        firsts+=("$(field map_ms "$line")")
        frames+=("$(field frame_ms "$line")")
        ((run < runs)) && stop "$pid"
    done
    keep "$name" "$pid" window
    # Side by side, so that no window covers another while measured.
    xdotool windowmove --sync "$window" "$slot_x" 0
    if [[ -n $key ]]; then
        xdotool windowfocus --sync "$window"
        xdotool key --clearmodifiers "$key"
        sleep 0.5
    fi
    local width
    width=$(xwininfo -id "$window" | awk '/^ *Width:/ { print $2 }')
    slot_x=$((slot_x + width + 20))
}

ours_win=(env QT_QPA_PLATFORM=xcb "$win_clock")
window_program clock-win "" "${ours_win[@]}"
window_program clock-win-normal F2 "${ours_win[@]}"
window_program clock-win-digital F4 "${ours_win[@]}"
window_program clock-dos-window "" env QT_QPA_PLATFORM=xcb CLOCK_DISPLAY=window "$dos_clock"
window_program xclock "" xclock -update 1
window_program xclock-digital "" xclock -digital -update 1

# ----- Terminal programs: each in a tmux window of its own, through script,
# whose timing log gives the first bytes and whose log counts every byte.
tmux -S "$tmux_socket" -u -f /dev/null new-session -d -x "$columns" -y "$rows" -s peers "sleep 100000"
tmux -S "$tmux_socket" set-option -g default-terminal screen-256color
tmux -S "$tmux_socket" set-environment -g LANG C.UTF-8
tmux -S "$tmux_socket" set-environment -g -r DISPLAY
tmux -S "$tmux_socket" set-option -g status off

# The start of the first burst of output and its end (150 ms without output),
# in ms after script started the program, from a timing log.
first_burst()
{
    awk '{ t += $1; if (NR == 1) first = t; else if ($1 >= 0.15) { printf "%.1f %.1f\n", first * 1000, last * 1000; done = 1; exit }
           last = t }
         END { if (!done) printf "%.1f %.1f\n", first * 1000, last * 1000 }' "$1"
}

terminal_program()
{
    local name=$1; shift
    local firsts=() frames=() run pid first frame
    local command="echo \$\$ > $work/$name.pid; exec ${sandbox[*]} $*"
    for ((run = 1; run <= runs; run++)); do
        rm -f "$work/$name.pid" "$work/$name.out" "$work/$name.timing"
        tmux -S "$tmux_socket" new-window -d -t peers -n "$name" \
            "SHELL=/bin/sh exec script -q -f -O $work/$name.out -T $work/$name.timing -c '$command'"
        for ((wait = 0; wait < 200; wait++)); do
            [[ -s $work/$name.timing && -s $work/$name.pid ]] && break
            sleep 0.05
        done
        [[ -s $work/$name.timing ]] || { echo "run.sh: $name wrote nothing" >&2; exit 1; }
        # Long enough for the first frame and the next tick's gap.
        sleep 1.5
        pid=$(cat "$work/$name.pid")
        read -r first frame < <(first_burst "$work/$name.timing")
        firsts+=("$first")
        frames+=("$frame")
        ((run < runs)) && stop "$pid"
    done
    keep "$name" "$pid" terminal
}

terminal_program clock-dos-terminal env CLOCK_DISPLAY=terminal "$dos_clock"
terminal_program tty-clock tty-clock -s

# ----- The measured run, all of them at once.
sleep 2
pids=()
for name in "${names[@]}"; do pids+=("${pid_of[$name]}"); done
# xvfb-run started us and its X server.
xvfb_pid=$(pgrep -P "$PPID" -x Xvfb || true)
"$usage" "$seconds" "${pids[@]}" $xvfb_pid >"$work/usage" &
usage_pid=$!
capture()
{
    local name=$1 index=$2
    tmux -S "$tmux_socket" capture-pane -p -e -N -t "peers:$name" >"$work/$name.cap.$(printf '%05d' "$index")"
}
declare -A bytes0 bytes1
for name in clock-dos-terminal tty-clock; do
    capture "$name" 0
    bytes0[$name]=$(stat -c %s "$work/$name.out")
done
# The screens every quarter second, for the changed cells.
index=0
while kill -0 "$usage_pid" 2>/dev/null; do
    sleep 0.25
    index=$((index + 1))
    for name in clock-dos-terminal tty-clock; do capture "$name" "$index"; done
done
for name in clock-dos-terminal tty-clock; do bytes1[$name]=$(stat -c %s "$work/$name.out"); done
wait "$usage_pid" || { echo "run.sh: measuring failed: $(cat "$work/usage")" >&2; exit 1; }
usage_of() { grep "^pid=$1 " "$work/usage"; }
elapsed=$(field seconds "$(head -n 1 "$work/usage")")

# ----- The X server's share: each window program alone for a while, the
# other window programs stopped, less what the server spends with all of
# them stopped.
declare -A server_ms
window_names=()
for name in "${names[@]}"; do [[ ${kind_of[$name]} == window ]] && window_names+=("$name"); done
resume_windows() { for name in "${window_names[@]}"; do kill -CONT "${pid_of[$name]}" 2>/dev/null || true; done; }
server_ns_with()
{
    local name line
    for name in "${window_names[@]}"; do
        [[ $name == "${1:-}" ]] || kill -STOP "${pid_of[$name]}"
    done
    sleep 0.5
    line=$("$usage" "$solo_seconds" "$xvfb_pid")
    resume_windows
    sleep 0.5
    field cpu_ns "$line"
}
if [[ -n $xvfb_pid ]]; then
    trap 'resume_windows; cleanup' EXIT
    idle_ns=$(server_ns_with "")
    for name in "${window_names[@]}"; do
        server_ms[$name]=$(awk -v d="$(server_ns_with "$name")" -v i="$idle_ns" -v s="$solo_seconds" \
            'BEGIN { v = (d - i) / 1e6 / s; printf "%.3f", v < 0 ? 0 : v }')
    done
fi

# ----- The figures.
declare -A cpu_ms wakeups rss bytes_s needed_s both_ms
for name in "${names[@]}"; do
    line=$(usage_of "${pid_of[$name]}")
    cpu_ms[$name]=$(awk -v d="$(field cpu_ns "$line")" -v s="$elapsed" 'BEGIN { printf "%.3f", d / 1e6 / s }')
    wakeups[$name]=$(awk -v d="$(field switches "$line")" -v s="$elapsed" 'BEGIN { printf "%.1f", d / s }')
    rss[$name]=$(field rss_kib "$line")
    if [[ -n ${server_ms[$name]:-} ]]; then
        both_ms[$name]=$(awk -v a="${cpu_ms[$name]}" -v b="${server_ms[$name]}" 'BEGIN { printf "%.3f", a + b }')
    fi
done
for name in clock-dos-terminal tty-clock; do
    bytes_s[$name]=$(awk -v d="$((bytes1[$name] - bytes0[$name]))" -v s="$elapsed" 'BEGIN { printf "%.0f", d / s }')
    line=$("$changed_cells" "$columns" "$rows" "$work/$name".cap.*)
    needed_s[$name]=$(awk -v d="$(field bytes "$line")" -v s="$elapsed" 'BEGIN { printf "%.0f", d / s }')
done

# A markdown table's rule under a header of these widths: the first column
# left-aligned, the figures right-aligned.
rule()
{
    local line="|-$(printf '%*s' "$1" '' | tr ' ' -)-|"
    shift
    local width
    for width in "$@"; do line+="$(printf '%*s' "$((width + 1))" '' | tr ' ' -):|"; done
    echo "$line"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Side by side, $(date -u '+%Y-%m-%d %H:%M UTC'), $cpu_model, $(nproc) cores, Linux $(uname -r)"
echo "Run of ${elapsed} s; Xvfb screen ${screen}x24, tmux pane ${columns}x${rows} (TERM=screen-256color, LANG=C.UTF-8);"
echo "Every program ticks once a second, so CPU per tick is CPU per second (all threads). Wakeups: context"
echo "switches of all threads. Start-up, median of $runs starts: shown = window mapped or first byte written,"
echo "frame = end of the first burst of drawing (150 ms quiet). needed = the least output that rewrites only"
echo "the cells that changed, from captures of the pane every 0.25 s."
echo
printf '| %-18s | %11s | %11s | %9s | %8s | %8s | %8s | %7s | %10s |\n' program "CPU ms/tick" "+X ms/tick" \
    "wakeups/s" "RSS KiB" "shown ms" "frame ms" "bytes/s" "needed B/s"
rule 18 11 11 9 8 8 8 7 10
for name in "${names[@]}"; do
    printf '| %-18s | %11s | %11s | %9s | %8s | %8s | %8s | %7s | %10s |\n' "$name" "${cpu_ms[$name]}" \
        "${both_ms[$name]:--}" "${wakeups[$name]}" "${rss[$name]}" "${start_first[$name]}" "${start_frame[$name]}" \
        "${bytes_s[$name]:--}" "${needed_s[$name]:--}"
done
if [[ -n $xvfb_pid ]]; then
    echo
    echo "Xvfb itself (drawing for all six windows): $(awk -v d="$(field cpu_ns "$(usage_of "$xvfb_pid")")" -v s="$elapsed" 'BEGIN { printf "%.3f", d / 1e6 / s }') ms CPU per second."
    echo "+X: the program's CPU plus the X server's for it alone on the display (${solo_seconds} s each, less the idle server)."
fi

echo
echo "Ratios ours / peer (below 1: ours costs less)"
printf '| %-38s | %8s | %8s | %9s | %7s | %8s | %7s |\n' pair "CPU" "+X" "wakeups" "RSS" "frame" "bytes"
rule 38 8 8 9 7 8 7
pair()
{
    local ours=$1 peer=$2
    printf '| %-38s | %8s | %8s | %9s | %7s | %8s | %7s |\n' "$ours / $peer" \
        "$(ratio "${cpu_ms[$ours]}" "${cpu_ms[$peer]}")" "$(ratio "${both_ms[$ours]:-0}" "${both_ms[$peer]:-0}")" \
        "$(ratio "${wakeups[$ours]}" "${wakeups[$peer]}")" \
        "$(ratio "${rss[$ours]}" "${rss[$peer]}")" "$(ratio "${start_frame[$ours]}" "${start_frame[$peer]}")" \
        "$(ratio "${bytes_s[$ours]:-0}" "${bytes_s[$peer]:-0}")"
}
pair clock-win xclock
pair clock-win-normal xclock
pair clock-win-digital xclock-digital
pair clock-dos-window xclock
pair clock-dos-terminal tty-clock

echo
echo "Goals"
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }' && echo met || echo "NOT met"; }
for ours in clock-win clock-win-normal clock-win-digital; do
    peer=xclock
    [[ $ours == clock-win-digital ]] && peer=xclock-digital
    echo "- $ours CPU per tick at or below $peer's: ${cpu_ms[$ours]} vs ${cpu_ms[$peer]} ms: $(verdict "${cpu_ms[$ours]}" "${cpu_ms[$peer]}")"
    if [[ -n ${both_ms[$ours]:-} && -n ${both_ms[$peer]:-} ]]; then
        echo "  with the X server's share: ${both_ms[$ours]} vs ${both_ms[$peer]} ms: $(verdict "${both_ms[$ours]}" "${both_ms[$peer]}")"
    fi
done
name=clock-dos-window
if [[ -n ${both_ms[$name]:-} && -n ${both_ms[xclock]:-} ]]; then
    echo "- $name CPU per tick with the X server's share at most 1.5 x xclock's: ${both_ms[$name]} vs 1.5 x ${both_ms[xclock]} ms ($(ratio "${both_ms[$name]}" "${both_ms[xclock]}") x): $(verdict "${both_ms[$name]}" "$(awk -v t="${both_ms[xclock]}" 'BEGIN { print 1.5 * t }')")"
fi
name=clock-dos-terminal
echo "- $name CPU per tick at most 1.5 x tty-clock's: ${cpu_ms[$name]} vs 1.5 x ${cpu_ms[tty-clock]} ms ($(ratio "${cpu_ms[$name]}" "${cpu_ms[tty-clock]}") x): $(verdict "${cpu_ms[$name]}" "$(awk -v t="${cpu_ms[tty-clock]}" 'BEGIN { print 1.5 * t }')")"
echo "- $name writes at most 1.2 x what redrawing only the changed cells needs: ${bytes_s[$name]} vs 1.2 x ${needed_s[$name]} B/s ($(ratio "${bytes_s[$name]}" "${needed_s[$name]}") x): $(verdict "${bytes_s[$name]}" "$(awk -v n="${needed_s[$name]}" 'BEGIN { print 1.2 * n }')")"
echo "  (tty-clock, for comparison: ${bytes_s[tty-clock]} vs ${needed_s[tty-clock]} B/s, $(ratio "${bytes_s[tty-clock]}" "${needed_s[tty-clock]}") x)"
