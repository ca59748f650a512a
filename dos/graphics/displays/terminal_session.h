#pragma once

#include "graphics/opened.h"

#include <string_view>

namespace graphics::displays {

// The sequence that puts the terminal back: default colours, a cleared
// screen with the cursor at its top left (so the picture does not stay
// where there is no alternate screen), cursor shown, alternate screen left.
inline constexpr std::string_view restore_sequence = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";
// The same for a stop (Ctrl+Z), without clearing: what the shell writes
// meanwhile stays. Where there is no alternate screen the cursor goes to the
// last row, so the shell goes on below the picture.
inline constexpr std::string_view suspend_sequence = "\x1b[0m\x1b[999;1H\x1b[?25h\x1b[?1049l";
// The alternate screen, cleared, with the cursor hidden.
inline constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";

// The terminal taken over, and given back on every way out. While it lives
// the input is read key by key without echo (signals from the keyboard still
// work); a full-screen session also has the alternate screen with a hidden
// cursor.
//
// Its end, normal, by exit(), by std::terminate or by any signal whose
// default action ends the process (a fault included), writes the restore
// sequence and puts the terminal modes back with TCSANOW, so typed-ahead
// keys stay for the shell. After a signal the signal is raised again with
// its default action, so the parent sees how the program died; a real fault
// goes back to whoever handled it before (a sanitizer, say).
//
// Ctrl+Z (SIGTSTP), a continue (SIGCONT) and a change of size (SIGWINCH)
// only wake the program through redraw_fd(); take_redraw() then gives the
// terminal back and stops the process, or takes the terminal again. A
// signal the caller ignores stays ignored. One at a time per process.
class TerminalSession {
public:
    // A full-screen session. `extra_restore` is written before the restore
    // sequence (for example to drop images a terminal keeps).
    static Opened<TerminalSession> begin(int input_fd, int output_fd, std::string_view extra_restore = {});
    // Only the input's modes: nothing is written to the screen.
    static Opened<TerminalSession> begin_keys(int input_fd);

    // Replaces what is written before the restore sequence; false when it
    // is too long.
    bool set_extra_restore(std::string_view);

    ~TerminalSession();
    TerminalSession(TerminalSession const&) = delete;
    TerminalSession& operator=(TerminalSession const&) = delete;

    // Readable when take_redraw() has something to do: wait on it beside
    // anything else the program waits for.
    int redraw_fd() const { return m_wake_read; }
    // Acts on what the signals asked for: after Ctrl+Z gives the terminal
    // back and stops the process until it is continued; after a continue
    // takes the terminal again (in the background, it stays stopped until it
    // is in the foreground). True once after the terminal changed size or
    // was taken again since the last call: the screen no longer shows the
    // picture, and its size may have changed.
    bool take_redraw();
    // Ctrl+Z came: the next take_redraw() gives the terminal back.
    bool stop_due() const;

    bool input_is_terminal() const { return m_input_is_terminal; }

private:
    TerminalSession() = default;
    static Opened<TerminalSession> start(
        int input_fd, int output_fd, std::string_view extra_restore, bool full_screen);

    int m_wake_read = -1;
    bool m_input_is_terminal = false;
};

}
