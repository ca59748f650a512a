#pragma once

#include "graphics/opened.h"

#include <string_view>

namespace graphics::displays {

// The sequence that puts the terminal back: default colours, cursor shown,
// alternate screen left.
inline constexpr std::string_view restore_sequence = "\x1b[0m\x1b[?25h\x1b[?1049l";
// The alternate screen, cleared, with the cursor hidden.
inline constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";

// The terminal taken over for a full-screen picture, and given back on every
// way out. While it lives: the alternate screen with a hidden cursor, and
// input read key by key without echo (signals from the keyboard still work).
// Its end, normal or by SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT or exit(),
// writes the restore sequence and puts the terminal modes back with TCSANOW,
// so typed-ahead keys stay for the shell. After a signal the signal is raised
// again with its default action, so the parent sees how the program died.
// One at a time per process.
class TerminalSession {
public:
    // `extra_restore` is written before the restore sequence (for example to
    // drop images a terminal keeps).
    static Opened<TerminalSession> begin(int input_fd, int output_fd, std::string_view extra_restore = {});

    ~TerminalSession();
    TerminalSession(TerminalSession const&) = delete;
    TerminalSession& operator=(TerminalSession const&) = delete;

    // Readable after the terminal changed size; see take_resize().
    int resize_fd() const { return m_wake_read; }
    // True once per change of size since the last call.
    bool take_resize();

    bool input_is_terminal() const { return m_input_is_terminal; }

private:
    TerminalSession() = default;

    int m_wake_read = -1;
    bool m_input_is_terminal = false;
};

}
