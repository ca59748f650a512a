# The harness of the DOS clock's tests in a terminal made by tmux: a tmux
# server and a temporary folder of the test's own, both gone on exit, and
# ways to read the pane and to wait for it. Sourced, with the server's name:
#   . tmux_pane.sh NAME     (sets $socket and $dir)

socket="$1-$$"
dir=$(mktemp -d)
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tmux -L "$socket" capture-pane -p >&2 || true
    exit 1
}

pane() { tmux -L "$socket" capture-pane -p; }
pane_flag() { tmux -L "$socket" display -p "#{$1}"; }
keys() { tmux -L "$socket" send-keys "$@"; }

# Waits up to 20 s for a shell condition.
wait_until() {
    for _ in $(seq 200); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}
