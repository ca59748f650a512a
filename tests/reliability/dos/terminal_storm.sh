#!/usr/bin/env bash
# The DOS clock in a hostile terminal (tmux): storms of resizes down to 1 × 1,
# TERM=dumb, standard input closed, empty or a pipe that never speaks, and
# SIGINT, SIGTERM or SIGHUP at random moments. After every round the terminal
# is as it was (modes, normal screen, cursor shown) and the clock ended with
# the documented status: 0 after a key or the end of input, 1 with no display,
# death by the signal otherwise. The closing line comes exactly when status 0.
#   terminal_storm.sh CLOCK [SEED [PASSES]]
set -euo pipefail

clock=$1
seed=${2:-${STORM_SEED:-$(( $$ ^ $(date +%s) ))}}
passes=${3:-2} # over the table of rounds, each with its own random timing
RANDOM=$seed
echo "seed $seed (terminal_storm.sh CLOCK $seed $passes repeats this run)"

dir=$(mktemp -d)
socket="clock-storm-$$"
storm_pid=
cleanup() {
    [ -n "$storm_pid" ] && touch "$dir/stop" && wait "$storm_pid" 2>/dev/null || true
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

round=
fail() {
    echo "FAIL (round $round, seed $seed): $*" >&2
    stop_storm
    echo "--- screen:" >&2
    tmux -L "$socket" capture-pane -p >&2 || true
    exit 1
}

tm() { tmux ${TMUX_FLAGS:-} -L "$socket" "$@"; }
pane() { tm capture-pane -p; }
pane_flag() { tm display -p "#{$1}"; }

# Waits up to 20 s for a shell condition.
wait_until() {
    for _ in $(seq 400); do
        if eval "$1"; then return 0; fi
        sleep 0.05
    done
    return 1
}

# A random pause of 0 to $1 milliseconds.
pause_upto() { sleep "$(printf '0.%03d' $(( RANDOM % ($1 + 1) )))"; }

# The pane runs a plain command reader, not an interactive shell: readline
# itself does not survive a storm of resizes (it dies of SIGFPE in a window
# one cell wide). With job control on, each command gets the terminal, so
# Ctrl+C reaches the clock and not the reader.
mkfifo "$dir/commands"
tm -f /dev/null new-session -d -x 120 -y 40 \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u CLOCK_DISPLAY LANG=C.UTF-8 LC_ALL= bash --norc --noprofile -c 'set -m; trap : INT; exec 3<>$dir/commands; while IFS= read -r line <&3; do eval \"\$line\"; done'"
tm set-option -g window-size manual
# A reader that ends keeps its pane, so that the failure can say so.
tm set-option -g remain-on-exit on
command() { echo "$1" >"$dir/commands"; }

# Resizes the window to random sizes, the extremes among them, until told
# to stop; it is never killed, so no resize is left in flight afterwards.
storm() {
    local sizes=("1 1" "1 40" "160 1" "2 2" "3 1")
    while [ ! -e "$dir/stop" ]; do
        if (( RANDOM % 4 == 0 )); then
            set -- ${sizes[RANDOM % ${#sizes[@]}]}
        else
            set -- $(( RANDOM % 160 + 1 )) $(( RANDOM % 50 + 1 ))
        fi
        tm resize-window -x "$1" -y "$2" 2>/dev/null || true
        pause_upto 40
    done
}

stop_storm() {
    if [ -n "$storm_pid" ]; then
        touch "$dir/stop"
        wait "$storm_pid" 2>/dev/null || true
        storm_pid=
    fi
}

# One round: TERM, standard input (tty, closed, null, silent), whether the
# window is resized meanwhile, and the way out (key, INT, TERM, HUP, none:
# the clock ends by itself).
run_round() {
    local term=$1 input=$2 resize=$3 way=$4
    [ "$(pane_flag pane_dead)" = 0 ] || fail "the command reader in the pane ended"
    rm -f "$dir/status" "$dir/pid" "$dir/before" "$dir/after" "$dir/stderr" "$dir/left"
    local redirect=""
    case $input in
    tty) ;;
    closed) redirect="<&-" ;;
    null) redirect="</dev/null" ;;
    silent) redirect="< <(echo \$BASHPID > $dir/sleeper; exec sleep 60)" ;;
    esac
    # perl's system() waits with SIGINT ignored and reports how the child
    # ended; the child writes its pid, then becomes the clock.
    local record="perl -e 'system {\$ARGV[0]} @ARGV; open my \$f, \">\", \"$dir/status\"; print \$f ((\$? & 127) ? \"signal \" . (\$? & 127) : \"exit \" . (\$? >> 8))'"
    local run="bash -c 'echo \$\$ > $dir/pid; exec env TERM=$term \"\$0\" $redirect 2>$dir/stderr' $clock"
    tm resize-window -x 120 -y 40
    # Everything the pane is sent, as sent: a line written while the window
    # is a cell or two small may not survive on the screen.
    tm pipe-pane -o "cat > $dir/raw"
    # Afterwards, what was typed and not read is collected (and so cleared).
    local collect="left=; while IFS= read -r -s -t 0.2 -n 1 c; do left+=\$c; done; printf %s \"\$left\" > $dir/left"
    command "printf '\\033[H\\033[2J'; stty -g > $dir/before; $record $run; stty -g > $dir/after.new; $collect; mv $dir/after.new $dir/after"
    wait_until '[ -s "$dir/pid" ]' || fail "the clock did not start"
    local pid
    pid=$(cat "$dir/pid")

    if [ "$resize" = yes ]; then
        rm -f "$dir/stop"
        storm &
        storm_pid=$!
    fi
    case $way in
    key)
        # Only once the face (or the prompt) is up, then at a random moment.
        if [ "$term" = dumb ]; then
            wait_until 'grep -q "Press any key to halt:" "$dir/raw"' || fail "no prompt"
        else
            wait_until '[ "$(pane_flag alternate_on)" = 1 ]' || fail "no picture"
        fi
        pause_upto 2500
        tm send-keys -l k
        ;;
    INT | TERM | HUP)
        # A third of the signals come during start-up, the rest while the
        # picture (or the prompt) is up.
        if (( RANDOM % 3 == 0 )); then
            pause_upto 300
        else
            wait_until '[ "$(pane_flag alternate_on)" = 1 ] || grep -q "Press any key to halt:" "$dir/raw"' \
                || fail "neither picture nor prompt"
            pause_upto 2500
        fi
        if [ "$way" = INT ]; then
            tm send-keys C-c
        else
            kill -s "$way" "$pid" 2>/dev/null || true
        fi
        ;;
    none) ;;
    esac
    wait_until '[ -s "$dir/after" ]' || fail "the clock did not end ($way)"
    stop_storm
    if [ -s "$dir/sleeper" ]; then
        kill "$(cat "$dir/sleeper")" 2>/dev/null || true
        rm -f "$dir/sleeper"
    fi
    tm resize-window -x 120 -y 40

    local expected
    case $way in
    key | none) expected="exit 0" ;;
    INT) expected="signal 2" ;;
    TERM) expected="signal 15" ;;
    HUP) expected="signal 1" ;;
    esac
    # No display: the failure path, which ends after one key or the end of input.
    if [ "$term" = dumb ] && { [ "$way" = key ] || [ "$way" = none ]; }; then
        expected="exit 1"
    fi
    local status
    status=$(cat "$dir/status")
    [ "$status" = "$expected" ] || fail "ended with '$status', expected '$expected'"

    [ "$(pane_flag alternate_on)" = 0 ] || fail "still on the alternate screen"
    [ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is still hidden"
    cmp -s "$dir/before" "$dir/after" || fail "terminal modes differ: $(cat "$dir/before") / $(cat "$dir/after")"
    tm pipe-pane
    # What the clock wrote after it gave the terminal back (or all it wrote,
    # when it never took it).
    local after_restore
    after_restore=$(perl -0777 -ne 'print +(split /\e\[\?1049l/, $_, -1)[-1]' "$dir/raw")
    if [ "$status" = "exit 0" ]; then
        grep -q "^Clock stopped\."$'\r'"\?$" <<<"$after_restore" || fail "no closing line after $way"
    else
        ! grep -q "Clock stopped." "$dir/raw" || fail "a closing line with status '$status'"
    fi
    if [ "$status" = "exit 1" ]; then
        grep -q "Graphics error: Graphics hardware not detected"$'\r' "$dir/raw" || fail "no graphics error"
        grep -q "Press any key to halt:" "$dir/raw" || fail "no prompt"
        ! grep -q $'\e\[?1049h' "$dir/raw" || fail "the alternate screen was taken without a display"
    fi
    # The key that ended the picture is left for the next reader; one the
    # failure path waited for is taken.
    local left_expected=""
    [ "$way" = key ] && [ "$status" = "exit 0" ] && left_expected=k
    [ "$(cat "$dir/left")" = "$left_expected" ] || fail "left unread: '$(cat "$dir/left")', expected '$left_expected'"
    echo "ok: round $round: TERM=$term input=$input resize=$resize way=$way -> $status"
}

# term input resize way
rounds=(
    "xterm-256color tty yes key"
    "xterm-256color tty yes INT"
    "xterm-256color tty yes TERM"
    "xterm-256color tty yes HUP"
    "tmux-256color tty yes key"
    "tmux-256color tty no INT"
    "xterm-256color tty no TERM"
    "xterm-256color tty no HUP"
    "xterm-256color closed no none"
    "xterm-256color null yes none"
    "xterm-256color silent yes TERM"
    "xterm-256color silent yes INT"
    "dumb tty no key"
    "dumb tty no INT"
    "dumb closed no none"
)
for _ in $(seq "$passes"); do
    for round_spec in "${rounds[@]}"; do
        round=$(( ${round:-0} + 1 ))
        run_round $round_spec
    done
done
echo "all $round rounds ok"
