#!/usr/bin/env bash
# What the window clock costs a user, beside xclock: one tick a second in real
# time, each program on an X server of its own, all of them at once, so that
# the program's CPU and its X server's are measured over the same stretch.
#
#   bench/win/real_cost.sh [--seconds N] [--runs N] [--scales "1 2"] [--starts N]
#                          [--callgrind-seconds N] [--callgrind-after N]
#                          [--build DIR] [--clock PATH]
#                          [--first-frame-only] [--before PATH]
#
#   --seconds N            length of each measured run (default 60)
#   --runs N               runs per scale; medians with min and max (default 3)
#   --scales LIST          QT_SCALE_FACTOR values for the clock (default "1 2");
#                          xclock gets a window of that many times its size
#   --starts N             interleaved starts of each for the first frame (default 18)
#   --callgrind-seconds N  how long each mode runs under callgrind for its
#                          instructions per tick; 0 leaves it out (default 20)
#   --callgrind-after N    seconds of ticks before the counting starts (default
#                          8); the first minute still shapes and caches new
#                          digit pairs, so 60 or more counts the steady tick
#   --build DIR            the build tree (default build); --clock another program
#   --first-frame-only     only the first painted frame, no runs of ticks
#   --before PATH          another build of the clock (one from before a change),
#                          started in turn with the others for the first frame
#
# Pairs: the clock in "Elegent" and "Normal" (F2) against `xclock -update 1`,
# its digital mode (F4) against `xclock -digital -update 1`. In the same run,
# the floor (win_clock_floor): a bare Qt widget painting the same lines and
# text once a second, analog and digital, what Qt itself costs. Per tick = per
# second: every one of them ticks once a second. The first painted frame is
# taken of the clock, xclock and the floor in turn. CPU is read from the
# processes' own CPU clocks (peer-usage), the program's and its X server's.
# The clock runs without the right to set the clock and with no system bus.
set -euo pipefail

seconds=60
runs=3
scales="1 2"
starts=18
cg_seconds=20
cg_after=8
first_frame_only=false
before=""
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build
clock=""
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --callgrind-seconds) cg_seconds=$2; shift 2 ;;
    --callgrind-after) cg_after=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --clock) clock=$2; shift 2 ;;
    --first-frame-only) first_frame_only=true; shift ;;
    --before) before=$2; shift 2 ;;
    -h | --help) sed -n '2,33p' "$0"; exit 0 ;;
    *) echo "real_cost.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
for value in "$seconds" "$runs" "$starts"; do
    [[ $value =~ ^[1-9][0-9]*$ ]] || { echo "real_cost.sh: want a whole number above 0, not '$value'" >&2; exit 2; }
done
[[ $cg_seconds =~ ^[0-9]+$ ]] || { echo "real_cost.sh: --callgrind-seconds wants a whole number" >&2; exit 2; }
[[ $cg_after =~ ^[1-9][0-9]*$ ]] || { echo "real_cost.sh: --callgrind-after wants a whole number above 0" >&2; exit 2; }
for scale in $scales; do
    [[ $scale =~ ^[1-9][0-9]*$ ]] || { echo "real_cost.sh: a scale is a whole number, not '$scale'" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
[[ -n $clock ]] || clock=$build/win/clock
floor=$build/bench/win/win_clock_floor
usage=$build/bench/peers/peer-usage
first_frame=$build/bench/peers/peer-first-frame
for program in "$clock" "$floor" "$usage" "$first_frame" ${before:+"$before"}; do
    [[ -x $program ]] || { echo "real_cost.sh: $program is missing (build the tree)" >&2; exit 2; }
done
$first_frame_only && cg_seconds=0
tools=(Xvfb xclock xdotool setpriv)
((cg_seconds > 0)) && tools+=(valgrind callgrind_control)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "real_cost.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

bench=real_cost first_display=300
# shellcheck source=bench_common.sh
source "$here/bench_common.sh"

# The command of a program at a scale.
command_of()
{
    local name=$1 scale=$2 size=$((164 * $2))
    case $name in
    clock-win | clock-win-normal | clock-win-digital)
        echo env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "${sandbox[@]}" "$clock" ;;
    xclock) echo xclock -update 1 -geometry "${size}x${size}" ;;
    xclock-digital) echo xclock -digital -update 1 ;;
    floor) echo env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$floor" ;;
    floor-digital) echo env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$floor" --digital ;;
    esac
}
key_of()
{
    case $1 in
    clock-win-normal) echo F2 ;;
    clock-win-digital) echo F4 ;;
    *) echo "" ;;
    esac
}
pattern_of()
{
    case $1 in
    xclock*) echo '^xclock$' ;;
    floor*) echo '^floor$' ;;
    *) echo '^Clock - ' ;;
    esac
}

# start NAME SCALE [PREFIX...]: the program on its own X server, in its mode;
# sets started_pid and started_xpid.
start()
{
    local name=$1 scale=$2; shift 2
    local display xpid pid key
    read -r display xpid < <(xserver)
    kept+=("$xpid")
    # shellcheck disable=SC2046
    DISPLAY=:$display "$@" $(command_of "$name" "$scale") >/dev/null 2>"$work/$name.err" &
    pid=$!
    kept+=("$pid")
    local window=""
    for ((wait = 0; wait < 600; wait++)); do
        window=$(DISPLAY=:$display xdotool search --onlyvisible --name "$(pattern_of "$name")" 2>/dev/null | head -n 1 || true)
        [[ -n $window ]] && break
        sleep 0.05
    done
    [[ -n $window ]] || { echo "real_cost.sh: $name showed no window: $(tail -n 3 "$work/$name.err")" >&2; exit 1; }
    key=$(key_of "$name")
    if [[ -n $key ]]; then
        DISPLAY=:$display xdotool windowfocus --sync "$window"
        DISPLAY=:$display xdotool key --clearmodifiers "$key"
    fi
    started_pid=$pid
    started_xpid=$xpid
    started_display=$display
}

names=(clock-win clock-win-normal clock-win-digital xclock xclock-digital floor floor-digital)
declare -A results
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "The window clock's real cost, $(date -u '+%Y-%m-%d %H:%M UTC'), $cpu_model, $(nproc) cores, Linux $(uname -r)"
$first_frame_only || echo "Each program on an Xvfb of its own (1280x1024x24), all at once; $runs runs of $seconds s per scale."
echo

$first_frame_only && scales_run="" || scales_run=$scales
for scale in $scales_run; do
    for ((run = 1; run <= runs; run++)); do
        declare -A pid_of=() xpid_of=()
        for name in "${names[@]}"; do
            start "$name" "$scale"
            pid_of[$name]=$started_pid
            xpid_of[$name]=$started_xpid
        done
        sleep 3 # past start-up and the mode switch
        all=()
        for name in "${names[@]}"; do all+=("${pid_of[$name]}" "${xpid_of[$name]}"); done
        line=$("$usage" "$seconds" "${all[@]}")
        elapsed=$(field seconds "$(head -n 1 <<<"$line")")
        [[ -n $elapsed ]] || elapsed=$seconds
        for name in "${names[@]}"; do
            own=$(field cpu_ns "$(grep "^pid=${pid_of[$name]} " <<<"$line")")
            server=$(field cpu_ns "$(grep "^pid=${xpid_of[$name]} " <<<"$line")")
            [[ -n $own && -n $server ]] || { echo "real_cost.sh: no CPU figure for $name: $line" >&2; exit 1; }
            results[$scale,$name,own]+="$(awk -v c="$own" -v s="$elapsed" 'BEGIN { printf "%.4f", c / 1e6 / s }') "
            results[$scale,$name,both]+="$(awk -v c="$own" -v x="$server" -v s="$elapsed" 'BEGIN { printf "%.4f", (c + x) / 1e6 / s }') "
            results[$scale,$name,rss]+="$(field rss_kib "$(grep "^pid=${pid_of[$name]} " <<<"$line")") "
        done
        for name in "${names[@]}"; do
            kill "${pid_of[$name]}" "${xpid_of[$name]}" 2>/dev/null || true
        done
        wait 2>/dev/null || true
        kept=()
    done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
peer_of() { [[ $1 == *digital ]] && echo xclock-digital || echo xclock; }
for scale in $scales_run; do
    echo "Scale $scale (the clock at QT_SCALE_FACTOR=$scale; xclock's analog window $((164 * scale)) x $((164 * scale)), its digital one as it comes):"
    echo
    printf '| %-17s | %-22s | %-22s | %8s | %-17s |\n' program "own CPU ms/tick" "+X ms/tick" "RSS KiB" "+X / peer"
    printf '|%s|%s|%s|%s|%s|\n' "-------------------" "------------------------" "------------------------" "---------:" "-------------------"
    for name in "${names[@]}"; do
        own=$(tr ' ' '\n' <<<"${results[$scale,$name,own]}" | grep . | spread)
        both=$(tr ' ' '\n' <<<"${results[$scale,$name,both]}" | grep . | spread)
        rss=$(tr ' ' '\n' <<<"${results[$scale,$name,rss]}" | grep . | median)
        vs="-"
        if [[ $name == clock-win* || $name == floor* ]]; then
            peer=$(peer_of "$name")
            ours_m=$(tr ' ' '\n' <<<"${results[$scale,$name,both]}" | grep . | median)
            peer_m=$(tr ' ' '\n' <<<"${results[$scale,$peer,both]}" | grep . | median)
            # The ratio of each run, its median, min and max.
            read -r -a o <<<"${results[$scale,$name,both]}"
            read -r -a p <<<"${results[$scale,$peer,both]}"
            vs=$(for ((i = 0; i < ${#o[@]}; i++)); do ratio "${o[$i]}" "${p[$i]}"; echo; done | grep . | spread)
            : "$ours_m" "$peer_m"
        fi
        printf '| %-17s | %-22s | %-22s | %8s | %-17s |\n' "$name" "$own" "$both" "$rss" "$vs"
    done
    echo
done
if ! $first_frame_only; then
    echo "Medians of the runs, (min-max); +X: the program's CPU and its own X server's over the same seconds."
    echo "+X / peer: the same run's ratio to xclock (digital: to xclock -digital)."
    echo
fi

# ----- The first painted frame: the clock, xclock and the floor started in
# turn on one X server, each through peer-first-frame (DAMAGE), one at a time.
# Each is started by peer-first-frame itself, with no wrapper of its own in
# between: the sandbox and the environment are set around peer-first-frame.
ff_command_of()
{
    case $1 in
    clock-win) echo "$clock" ;;
    clock-before) echo "$before" ;;
    xclock) echo xclock -update 1 -geometry 164x164 ;;
    floor) echo "$floor" ;;
    esac
}
read -r display xpid < <(xserver)
kept+=("$xpid")
declare -A frames draws
starters=(clock-win xclock floor)
[[ -n $before ]] && starters=(clock-before "${starters[@]}")
for ((i = 1; i <= starts; i++)); do
    for name in "${starters[@]}"; do
        # shellcheck disable=SC2046
        line=$(DISPLAY=:$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 "${sandbox[@]}" \
            "$first_frame" --log "$work/$name.ff.log" -- $(ff_command_of "$name")) \
            || { echo "real_cost.sh: $name did not start: $(tail -n 3 "$work/$name.ff.log")" >&2; exit 1; }
        [[ -n $(field frame_ms "$line") ]] || { echo "real_cost.sh: no first frame for $name: $line" >&2; exit 1; }
        frames[$name]+="$(field frame_ms "$line") "
        draws[$name]+="$(field first_draw_ms "$line") "
        pid=$(field pid "$line")
        kill "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
    done
done
kill "$xpid" 2>/dev/null || true
kept=()
echo "First painted frame, $starts interleaved starts each on one Xvfb (launch to the end of the first burst"
echo "of drawing seen through DAMAGE), median (min-max) ms:"
for name in "${starters[@]}"; do
    echo "- $name: $(tr ' ' '\n' <<<"${frames[$name]}" | grep . | spread) (its first drawing: $(tr ' ' '\n' <<<"${draws[$name]}" | grep . | spread))"
done
frame_median() { tr ' ' '\n' <<<"${frames[$1]}" | grep . | median; }
echo "- ratio of the medians: clock / xclock $(ratio "$(frame_median clock-win)" "$(frame_median xclock)"),"\
    "floor / xclock $(ratio "$(frame_median floor)" "$(frame_median xclock)"),"\
    "clock / floor $(ratio "$(frame_median clock-win)" "$(frame_median floor)")"
[[ -z $before ]] || echo "- clock / clock-before: $(ratio "$(frame_median clock-win)" "$(frame_median clock-before)")"
echo

# ----- Instructions per tick: each mode under callgrind on its own X server,
# counted over a stretch of real ticks after start-up.
if ((cg_seconds > 0)); then
    echo "Instructions per tick (callgrind, the whole program over $cg_seconds s of real ticks, $cg_after s after start):"
    for scale in $scales; do
        for name in clock-win clock-win-normal clock-win-digital; do
            start "$name" "$scale" valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/cg.%p" --dump-instr=no
            sleep "$cg_after" # valgrind starts slowly; the first ticks cache more
            callgrind_control -z "$started_pid" >/dev/null 2>&1 || true
            sleep "$cg_seconds"
            callgrind_control -d "$started_pid" >/dev/null 2>&1 || true
            sleep 1
            total=$(cat "$work"/cg."$started_pid".1 2>/dev/null | awk '/^totals:/ { s += $2 } END { print s + 0 }')
            echo "- scale $scale, $name: $(awk -v t="$total" -v s="$cg_seconds" 'BEGIN { printf "%.0f", t / s }') instructions per tick"
            kill "$started_pid" "$started_xpid" 2>/dev/null || true
            wait 2>/dev/null || true
            rm -f "$work"/cg.*
            kept=()
        done
    done
fi
