# What the window benches share: a private work folder that is removed with
# every process they started, the sandbox that keeps the machine's clock
# untouched, X servers of their own, and the medians they report.
# Sourced, with `bench` set to the script's name (for messages and the
# folder) and `first_display` to where its display numbers start.

work=$(mktemp -d "${TMPDIR:-/tmp}/clock-$bench.XXXXXX")
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work LANG=C.UTF-8
unset LC_ALL
kept=()
cleanup()
{
    for pid in "${kept[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    for pid in "${kept[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

sandbox=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent)
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
# median, min and max of numbers on standard input: "M (A-B)"
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f (%.3f-%.3f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# An X server of its own on a free display; prints "DISPLAY PID".
next_display=$((first_display + RANDOM % 300))
xserver()
{
    local display pid
    for ((tries = 0; tries < 50; tries++)); do
        display=$next_display
        next_display=$((next_display + 1))
        [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]] && continue
        Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        pid=$!
        for ((wait = 0; wait < 100; wait++)); do
            [[ -e /tmp/.X11-unix/X$display ]] && { echo "$display $pid"; return; }
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$pid" 2>/dev/null || true
    done
    echo "$bench.sh: no X server would start" >&2
    exit 1
}
