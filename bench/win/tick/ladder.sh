#!/usr/bin/env bash
# The fixed cost of a window-clock tick, rung by rung: programs that tick once
# a second, each on an X server of its own, all at once, so that their CPU and
# their X servers' are measured over the same seconds.
#
#   bench/win/tick/ladder.sh [--seconds N] [--runs N] [--scale N]
#                            [--modes "digital elegent normal"]
#                            [--build DIR] [--before PATH] [--rungs]
#
#   --seconds N   length of each measured run (default 60)
#   --runs N      runs; medians with min and max (default 3)
#   --scale N     QT_SCALE_FACTOR of the Qt programs; xclock's window is that
#                 many times its size (default 1)
#   --modes LIST  the clock's modes run (default "digital elegent normal")
#   --build DIR   the build tree (default build)
#   --before PATH another build of the clock (from before a change), run in
#                 the same modes beside this build's
#   --rungs       also the ladder's rungs (win_tick_bare, win_tick_qt):
#                 bare (timerfd only), bare-x (+ a 30 x 43 PutImage), qt-timer,
#                 qt-update, qt-repaint, qt-fill, qt-put, qt-write, each Qt one
#                 also with QT_NO_GLIB=1 (-noglib)
#
# Per tick = per second. CPU is read from the processes' own CPU clocks
# (peer-usage). The clocks run without the right to set the clock and with no
# system bus.
set -euo pipefail

seconds=60
runs=3
scale=1
modes="digital elegent normal"
before=""
rungs=false
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../../build
while [[ $# -gt 0 ]]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --rungs) rungs=true; shift ;;
    -h | --help) sed -n '2,25p' "$0"; exit 0 ;;
    *) echo "ladder.sh: unknown argument: $1" >&2; exit 2 ;;
    esac
done
for value in "$seconds" "$runs" "$scale"; do
    [[ $value =~ ^[1-9][0-9]*$ ]] || { echo "ladder.sh: want a whole number above 0, not '$value'" >&2; exit 2; }
done
for mode in $modes; do
    [[ $mode =~ ^(digital|elegent|normal)$ ]] || { echo "ladder.sh: no mode '$mode'" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
clock=$build/win/clock
usage=$build/bench/peers/peer-usage
bare=$build/bench/win/tick/win_tick_bare
qt=$build/bench/win/tick/win_tick_qt
for program in "$clock" "$usage" "$bare" "$qt" ${before:+"$before"}; do
    [[ -x $program ]] || { echo "ladder.sh: $program is missing (build the tree)" >&2; exit 2; }
done
for tool in Xvfb xclock xdotool setpriv; do
    command -v "$tool" >/dev/null || { echo "ladder.sh: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

bench=ladder first_display=600
# shellcheck source=../bench_common.sh
source "$here/../bench_common.sh"
# Copies, so that a rebuild during the runs changes none of them.
cp "$clock" "$work/clock"
clock=$work/clock
if [[ -n $before ]]; then
    cp "$before" "$work/before"
    before=$work/before
fi

qtenv=(env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale")

# Each entry, split by "|": name, the window's title pattern (empty: none to wait for), the
# key that picks the clock's mode, the command.
entries=()
add() { entries+=("$1|$2|$3|$4"); }
size=$((164 * scale))
for mode in $modes; do
    case $mode in
    digital) key=F4 peer="xclock -digital -update 1" ;;
    elegent) key="" peer="xclock -update 1 -geometry ${size}x${size}" ;;
    normal) key=F2 peer="" ;;
    esac
    add "clock-$mode" '^Clock - ' "$key" "${qtenv[*]} ${sandbox[*]} $clock"
    [[ -z $before ]] || add "before-$mode" '^Clock - ' "$key" "${qtenv[*]} ${sandbox[*]} $before"
done
[[ " $modes " == *" digital "* ]] && add xclock-digital '^xclock$' "" "xclock -digital -update 1"
[[ " $modes " == *" elegent "* || " $modes " == *" normal "* ]] \
    && add xclock '^xclock$' "" "xclock -update 1 -geometry ${size}x${size}"
if $rungs; then
    add bare "" "" "$bare"
    add bare-x '^bare$' "" "$bare --x"
    for rung in timer update repaint fill put write; do
        add "qt-$rung" '^ladder$' "" "${qtenv[*]} $qt $rung"
        add "qt-$rung-noglib" '^ladder$' "" "${qtenv[*]} QT_NO_GLIB=1 $qt $rung"
    done
fi

declare -A own both switches
for ((run = 1; run <= runs; run++)); do
    pids=()
    xpids=()
    for entry in "${entries[@]}"; do
        IFS='|' read -r name pattern key command <<<"$entry"
        read -r display xpid < <(xserver)
        kept+=("$xpid")
        # shellcheck disable=SC2086
        DISPLAY=:$display $command >/dev/null 2>"$work/$name.err" &
        pid=$!
        kept+=("$pid")
        if [[ -n $pattern ]]; then
            window=""
            for ((wait = 0; wait < 600; wait++)); do
                window=$(DISPLAY=:$display xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
                [[ -n $window ]] && break
                sleep 0.05
            done
            [[ -n $window ]] || { echo "ladder.sh: $name showed no window: $(tail -n 3 "$work/$name.err")" >&2; exit 1; }
            if [[ -n $key ]]; then
                DISPLAY=:$display xdotool windowfocus --sync "$window"
                DISPLAY=:$display xdotool key --clearmodifiers "$key"
            fi
        fi
        pids+=("$pid")
        xpids+=("$xpid")
    done
    sleep 3 # past start-up and the mode switch
    all=()
    for ((i = 0; i < ${#pids[@]}; i++)); do all+=("${pids[$i]}" "${xpids[$i]}"); done
    line=$("$usage" "$seconds" "${all[@]}")
    elapsed=$(field seconds "$(head -n 1 <<<"$line")")
    [[ -n $elapsed ]] || elapsed=$seconds
    for ((i = 0; i < ${#entries[@]}; i++)); do
        name=${entries[$i]%%|*}
        mine=$(grep "^pid=${pids[$i]} " <<<"$line")
        server=$(field cpu_ns "$(grep "^pid=${xpids[$i]} " <<<"$line")")
        cpu=$(field cpu_ns "$mine")
        [[ -n $cpu && -n $server ]] || { echo "ladder.sh: no CPU figure for $name: $line" >&2; exit 1; }
        own[$name]+="$(awk -v c="$cpu" -v s="$elapsed" 'BEGIN { printf "%.4f", c / 1e6 / s }') "
        both[$name]+="$(awk -v c="$cpu" -v x="$server" -v s="$elapsed" 'BEGIN { printf "%.4f", (c + x) / 1e6 / s }') "
        switches[$name]+="$(awk -v n="$(field switches "$mine")" -v s="$elapsed" 'BEGIN { printf "%.2f", n / s }') "
    done
    for ((i = 0; i < ${#pids[@]}; i++)); do kill "${pids[$i]}" "${xpids[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    kept=()
done

echo "Tick ladder, $(date -u '+%Y-%m-%d %H:%M UTC'), scale $scale, $runs runs of $seconds s, load: $(cut -d' ' -f1-3 /proc/loadavg)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b }'; }
printf '| %-20s | %-22s | %-22s | %-20s | %-20s |\n' program "own CPU ms/tick" "+X ms/tick" "switches/tick" "+X / xclock"
printf '|%s|%s|%s|%s|%s|\n' "----------------------" "------------------------" "------------------------" \
    "----------------------" "----------------------"
for entry in "${entries[@]}"; do
    name=${entry%%|*}
    # Each run's ratio to the xclock of its kind in the same run.
    vs="-"
    case $name in
    *-digital) peer=xclock-digital ;;
    clock-* | before-*) peer=xclock ;;
    *) peer="" ;;
    esac
    if [[ -n $peer && $name != "$peer" ]]; then
        read -r -a o <<<"${both[$name]}"
        read -r -a p <<<"${both[$peer]}"
        vs=$(for ((i = 0; i < ${#o[@]}; i++)); do ratio "${o[$i]}" "${p[$i]}"; echo; done | grep . | spread)
    fi
    printf '| %-20s | %-22s | %-22s | %-20s | %-20s |\n' "$name" \
        "$(tr ' ' '\n' <<<"${own[$name]}" | grep . | spread)" \
        "$(tr ' ' '\n' <<<"${both[$name]}" | grep . | spread)" \
        "$(tr ' ' '\n' <<<"${switches[$name]}" | grep . | spread)" "$vs"
done
echo "Medians of the runs (min-max); +X: the program's CPU and its own X server's over the same seconds;"
echo "+X / xclock: each run's ratio to the same run's xclock (digital modes: xclock -digital)."
