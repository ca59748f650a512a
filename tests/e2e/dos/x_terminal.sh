# Starts a real terminal emulator on the X display of $DISPLAY, at a size in
# cells, running a command; sourced. Konsole gets a session bus, a home
# and runtime folder of its own under $dir (no settings from the machine),
# with its menu, tool and scroll bars hidden so that its cells start at the
# window's top-left corner.
#   start_terminal TERMINAL COLUMNS ROWS COMMAND...   (sets $terminal_pid)
#   stop_terminal
terminal_pid=

start_terminal() {
    local name=$1 columns=$2 rows=$3
    shift 3
    case $name in
    mlterm)
        # No scroll bar, no blinking; the cells from the window's corner.
        mlterm --geometry "${columns}x${rows}+0+0" --sb=false --blink=false --bel=none \
            -e "$@" >"$dir/terminal-errors" 2>&1 &
        ;;
    konsole)
        local home=$dir/konsole-home
        # Its window is no narrower than about 300 pixels: few columns get
        # a larger face, so that the window is as wide as they are.
        local points=10
        [ "$columns" -ge 40 ] || points=24
        mkdir -p "$home/.config" "$dir/konsole-runtime"
        chmod 700 "$dir/konsole-runtime"
        cat >"$home/.config/konsolerc" <<'EOF'
[KonsoleWindow]
ShowMenuBarByDefault=false

[MainWindow]
MenuBar=Disabled
ToolBarsMovable=Disabled

[MainWindow][Toolbar mainToolBar]
Hidden=true

[MainWindow][Toolbar sessionToolbar]
Hidden=true

[TabBar]
TabBarVisibility=AlwaysHideTabBar
EOF
        env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$dir/konsole-runtime" XDG_CONFIG_DIRS=/nonexistent \
            dbus-run-session -- konsole --nofork --hide-menubar --hide-tabbar \
            -p TerminalColumns="$columns" -p TerminalRows="$rows" -p ScrollBarPosition=2 \
            -p Font="DejaVu Sans Mono,$points" \
            -p TerminalMargin=0 -p BlinkingCursorEnabled=false -p ShowTerminalSizeHint=false \
            -e "$@" >"$dir/terminal-errors" 2>&1 &
        ;;
    xterm)
        xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry "${columns}x${rows}+0+0" \
            -e "$@" >"$dir/terminal-errors" 2>&1 &
        ;;
    *)
        echo "no such terminal: $name" >&2
        return 1
        ;;
    esac
    terminal_pid=$!
}

stop_terminal() {
    if [ -n "$terminal_pid" ]; then
        kill "$terminal_pid" 2>/dev/null || true
        wait "$terminal_pid" 2>/dev/null || true
    fi
    terminal_pid=
}
