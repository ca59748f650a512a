#include "terminal_session.h"

#include "terminal_writer.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace graphics::displays {

namespace {

    constexpr std::array terminating_signals { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT };

    // What a signal handler needs to give the terminal back. A signal can come at
    // any moment, so this is plain data set up before the handlers go in.
    struct RestoreState {
        volatile std::sig_atomic_t active = 0;
        volatile std::sig_atomic_t resized = 0;
        int input_fd = -1;
        int output_fd = -1;
        bool have_modes = false;
        termios saved_modes {};
        std::array<char, 256> restore {};
        std::size_t restore_length = 0;
        int wake_write = -1;
        std::array<struct sigaction, terminating_signals.size()> previous {};
        std::array<bool, terminating_signals.size()> handled {};
        struct sigaction previous_winch { };
    };

    RestoreState g_restore;

    // Async-signal-safe; runs at most once per session.
    void restore_terminal_now()
    {
        if (!g_restore.active)
            return;
        g_restore.active = 0;
        int const saved_errno = errno;
        write_fully(g_restore.output_fd, g_restore.restore.data(), g_restore.restore_length);
        if (g_restore.have_modes)
            ::tcsetattr(g_restore.input_fd, TCSANOW, &g_restore.saved_modes);
        errno = saved_errno;
    }

    void on_terminating_signal(int signal_number)
    {
        restore_terminal_now();
        // SA_RESETHAND has put the default action back; the raised signal is
        // delivered when this handler returns.
        ::raise(signal_number);
    }

    void on_resize(int)
    {
        int const saved_errno = errno;
        g_restore.resized = 1;
        char const byte = 1;
        [[maybe_unused]] auto const ignored = ::write(g_restore.wake_write, &byte, 1);
        errno = saved_errno;
    }

    void restore_at_exit() { restore_terminal_now(); }

    sigset_t terminating_set()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int const signal_number : terminating_signals)
            sigaddset(&set, signal_number);
        sigaddset(&set, SIGWINCH);
        return set;
    }

}

Opened<TerminalSession> TerminalSession::begin(int input_fd, int output_fd, std::string_view extra_restore)
{
    if (g_restore.active)
        return { nullptr, "the terminal is already in use by this program" };
    if (extra_restore.size() + restore_sequence.size() > g_restore.restore.size())
        return { nullptr, "the terminal's restore sequence is too long" };

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return { nullptr, std::string("cannot watch the terminal's size: ") + std::strerror(errno) };

    std::unique_ptr<TerminalSession> session(new TerminalSession);
    session->m_wake_read = pipe_fds[0];

    // Block the signals while the state is assembled, so a handler never
    // sees half of it.
    sigset_t const blocked = terminating_set();
    sigset_t old_mask;
    ::sigprocmask(SIG_BLOCK, &blocked, &old_mask);

    g_restore.input_fd = input_fd;
    g_restore.output_fd = output_fd;
    g_restore.wake_write = pipe_fds[1];
    g_restore.resized = 0;
    if (!extra_restore.empty()) // an empty view may have no data at all
        std::memcpy(g_restore.restore.data(), extra_restore.data(), extra_restore.size());
    std::memcpy(
        g_restore.restore.data() + extra_restore.size(), restore_sequence.data(), restore_sequence.size());
    g_restore.restore_length = extra_restore.size() + restore_sequence.size();

    g_restore.have_modes = ::isatty(input_fd) && ::tcgetattr(input_fd, &g_restore.saved_modes) == 0;
    session->m_input_is_terminal = g_restore.have_modes;
    if (g_restore.have_modes) {
        termios modes = g_restore.saved_modes;
        // Key by key, no echo; ISIG stays so Ctrl+C still interrupts.
        modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        ::tcsetattr(input_fd, TCSANOW, &modes);
    }

    for (std::size_t i = 0; i < terminating_signals.size(); ++i) {
        struct sigaction current { };
        ::sigaction(terminating_signals[i], nullptr, &current);
        // A signal the caller chose to ignore (nohup, background jobs) stays ignored.
        g_restore.handled[i] = current.sa_handler != SIG_IGN;
        if (!g_restore.handled[i])
            continue;
        struct sigaction action { };
        action.sa_handler = on_terminating_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(terminating_signals[i], &action, &g_restore.previous[i]);
    }
    struct sigaction winch { };
    winch.sa_handler = on_resize;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &g_restore.previous_winch);

    static bool const exit_hook = std::atexit(restore_at_exit) == 0;
    (void)exit_hook;

    g_restore.active = 1;
    write_fully(output_fd, enter_sequence.data(), enter_sequence.size());
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return { std::move(session), {} };
}

TerminalSession::~TerminalSession()
{
    sigset_t const blocked = terminating_set();
    sigset_t old_mask;
    ::sigprocmask(SIG_BLOCK, &blocked, &old_mask);

    restore_terminal_now();
    for (std::size_t i = 0; i < terminating_signals.size(); ++i) {
        if (g_restore.handled[i])
            ::sigaction(terminating_signals[i], &g_restore.previous[i], nullptr);
        g_restore.handled[i] = false;
    }
    ::sigaction(SIGWINCH, &g_restore.previous_winch, nullptr);
    ::close(g_restore.wake_write);
    g_restore.wake_write = -1;
    ::close(m_wake_read);

    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

bool TerminalSession::take_resize()
{
    char drain[64];
    while (::read(m_wake_read, drain, sizeof drain) > 0) { }
    if (!g_restore.resized)
        return false;
    g_restore.resized = 0;
    return true;
}

}
