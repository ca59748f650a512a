#include "terminal_session.h"

#include "terminal_writer.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace graphics::displays {

namespace {

    void on_terminating_signal(int);
    void on_suspend(int);
    void on_continue(int);
    void on_resize(int);

    struct Handled {
        int signal_number;
        void (*handler)(int);
        unsigned flags; // SA_RESETHAND is the sign bit
    };

    // Every signal the session acts on. The terminating ones reset to their
    // default action as they are caught, so raising them again ends the
    // process; the others restart interrupted writes.
    constexpr std::array<Handled, 8> handled_signals { {
        { SIGINT, on_terminating_signal, SA_RESETHAND },
        { SIGTERM, on_terminating_signal, SA_RESETHAND },
        { SIGHUP, on_terminating_signal, SA_RESETHAND },
        { SIGQUIT, on_terminating_signal, SA_RESETHAND },
        { SIGABRT, on_terminating_signal, SA_RESETHAND },
        { SIGTSTP, on_suspend, SA_RESTART },
        { SIGCONT, on_continue, SA_RESTART },
        { SIGWINCH, on_resize, SA_RESTART },
    } };

    // What the handlers need to give the terminal back and take it again. A
    // signal can come at any moment, so this is plain data set up before the
    // handlers go in.
    struct SessionState {
        volatile std::sig_atomic_t open = 0; // a session exists
        volatile std::sig_atomic_t taken = 0; // the terminal is in its modes now
        volatile std::sig_atomic_t redraw = 0;
        int input_fd = -1;
        int output_fd = -1;
        bool full_screen = false;
        bool have_modes = false;
        termios saved_modes {};
        termios key_modes {};
        std::array<char, 256> restore {};
        std::size_t restore_length = 0;
        int wake_write = -1;
        std::array<struct sigaction, handled_signals.size()> previous {};
        std::array<bool, handled_signals.size()> installed {};
    };

    SessionState g_session;

    // Async-signal-safe, like everything the handlers call.
    void give_back()
    {
        if (!g_session.taken)
            return;
        g_session.taken = 0;
        if (g_session.full_screen)
            write_fully(g_session.output_fd, g_session.restore.data(), g_session.restore_length);
        if (g_session.have_modes)
            ::tcsetattr(g_session.input_fd, TCSANOW, &g_session.saved_modes);
    }

    void request_redraw()
    {
        g_session.redraw = 1;
        char const byte = 1;
        [[maybe_unused]] auto const ignored = ::write(g_session.wake_write, &byte, 1);
    }

    // The modes first: a process continued in the background is stopped
    // there (SIGTTOU) until it is in the foreground again, before it writes.
    void take_again()
    {
        if (!g_session.open)
            return;
        if (g_session.have_modes)
            ::tcsetattr(g_session.input_fd, TCSANOW, &g_session.key_modes);
        if (g_session.full_screen)
            write_fully(g_session.output_fd, enter_sequence.data(), enter_sequence.size());
        g_session.taken = 1;
        request_redraw();
    }

    void on_terminating_signal(int signal_number)
    {
        int const saved_errno = errno;
        give_back();
        errno = saved_errno;
        // SA_RESETHAND has put the default action back; the raised signal is
        // delivered when this handler returns.
        ::raise(signal_number);
    }

    sigset_t handled_set()
    {
        sigset_t set;
        sigemptyset(&set);
        for (auto const& handled : handled_signals)
            sigaddset(&set, handled.signal_number);
        return set;
    }

    // One handler at a time: none sees another's work half done.
    void install(std::size_t index)
    {
        struct sigaction action { };
        action.sa_handler = handled_signals[index].handler;
        action.sa_mask = handled_set();
        action.sa_flags = static_cast<int>(handled_signals[index].flags);
        ::sigaction(handled_signals[index].signal_number, &action, nullptr);
    }

    void on_suspend(int)
    {
        int const saved_errno = errno;
        give_back();
        // Stop the way the default action would: the stop happens when the
        // signal, raised again without this handler, is unblocked.
        struct sigaction stop { };
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        ::sigaction(SIGTSTP, &stop, nullptr);
        ::raise(SIGTSTP);
        sigset_t suspend;
        sigemptyset(&suspend);
        sigaddset(&suspend, SIGTSTP);
        sigset_t during;
        ::pthread_sigmask(SIG_UNBLOCK, &suspend, &during);
        // Continued (or never stopped: an orphaned process group ignores
        // the stop). SIGCONT's handler may have taken the terminal already.
        ::pthread_sigmask(SIG_SETMASK, &during, nullptr);
        for (std::size_t i = 0; i < handled_signals.size(); ++i)
            if (handled_signals[i].signal_number == SIGTSTP)
                install(i);
        if (!g_session.taken)
            take_again();
        errno = saved_errno;
    }

    // Also after SIGSTOP, where nothing was given back but the shell has put
    // its own modes in meanwhile and may have written on the picture.
    void on_continue(int)
    {
        int const saved_errno = errno;
        take_again();
        errno = saved_errno;
    }

    void on_resize(int)
    {
        int const saved_errno = errno;
        request_redraw();
        errno = saved_errno;
    }

    void give_back_at_exit() { give_back(); }

    // A descriptor of the session's own never takes the number of a closed
    // standard stream, which would then be read or written as that stream.
    int above_standard_streams(int fd)
    {
        if (fd > STDERR_FILENO)
            return fd;
        int const moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        return moved;
    }

    bool fits_restore(std::string_view extra)
    {
        return extra.size() + restore_sequence.size() <= g_session.restore.size();
    }

    // With the handled signals blocked.
    void store_restore(std::string_view extra)
    {
        if (!extra.empty()) // an empty view may have no data at all
            std::memcpy(g_session.restore.data(), extra.data(), extra.size());
        std::memcpy(
            g_session.restore.data() + extra.size(), restore_sequence.data(), restore_sequence.size());
        g_session.restore_length = extra.size() + restore_sequence.size();
    }

    // Blocks the handled signals for its lifetime, so a handler never sees
    // the state half made or half undone.
    class SignalsHeld {
    public:
        SignalsHeld()
        {
            sigset_t const blocked = handled_set();
            ::pthread_sigmask(SIG_BLOCK, &blocked, &m_old);
        }
        ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
        SignalsHeld(SignalsHeld const&) = delete;
        SignalsHeld& operator=(SignalsHeld const&) = delete;

    private:
        sigset_t m_old;
    };

}

Opened<TerminalSession> TerminalSession::begin(int input_fd, int output_fd, std::string_view extra_restore)
{
    return start(input_fd, output_fd, extra_restore, true);
}

Opened<TerminalSession> TerminalSession::begin_keys(int input_fd) { return start(input_fd, -1, {}, false); }

Opened<TerminalSession> TerminalSession::start(
    int input_fd, int output_fd, std::string_view extra_restore, bool full_screen)
{
    if (g_session.open)
        return { nullptr, "the terminal is already in use by this program" };
    if (!fits_restore(extra_restore))
        return { nullptr, "the terminal's restore sequence is too long" };

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return { nullptr, std::string("cannot watch the terminal: ") + std::strerror(errno) };
    pipe_fds[0] = above_standard_streams(pipe_fds[0]);
    pipe_fds[1] = above_standard_streams(pipe_fds[1]);
    if (pipe_fds[0] < 0 || pipe_fds[1] < 0) {
        std::string const problem = std::string("cannot watch the terminal: ") + std::strerror(errno);
        for (int const fd : pipe_fds)
            if (fd >= 0)
                ::close(fd);
        return { nullptr, problem };
    }

    std::unique_ptr<TerminalSession> session(new TerminalSession);
    session->m_wake_read = pipe_fds[0];

    SignalsHeld const held;
    g_session.input_fd = input_fd;
    g_session.output_fd = output_fd;
    g_session.full_screen = full_screen;
    g_session.wake_write = pipe_fds[1];
    g_session.redraw = 0;
    store_restore(extra_restore);

    g_session.have_modes = ::isatty(input_fd) && ::tcgetattr(input_fd, &g_session.saved_modes) == 0;
    session->m_input_is_terminal = g_session.have_modes;
    if (g_session.have_modes) {
        g_session.key_modes = g_session.saved_modes;
        // Key by key, no echo; ISIG stays so Ctrl+C and Ctrl+Z still work.
        g_session.key_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        g_session.key_modes.c_cc[VMIN] = 1;
        g_session.key_modes.c_cc[VTIME] = 0;
        ::tcsetattr(input_fd, TCSANOW, &g_session.key_modes);
    }

    for (std::size_t i = 0; i < handled_signals.size(); ++i) {
        ::sigaction(handled_signals[i].signal_number, nullptr, &g_session.previous[i]);
        // A signal the caller chose to ignore (nohup, background jobs, a shell
        // without job control) stays ignored.
        g_session.installed[i] = g_session.previous[i].sa_handler != SIG_IGN;
        if (g_session.installed[i])
            install(i);
    }

    static bool const exit_hook = std::atexit(give_back_at_exit) == 0;
    (void)exit_hook;

    g_session.open = 1;
    g_session.taken = 1;
    if (full_screen)
        write_fully(output_fd, enter_sequence.data(), enter_sequence.size());
    return { std::move(session), {} };
}

bool TerminalSession::set_extra_restore(std::string_view extra)
{
    if (!fits_restore(extra))
        return false;
    SignalsHeld const held;
    store_restore(extra);
    return true;
}

TerminalSession::~TerminalSession()
{
    SignalsHeld const held;
    give_back();
    g_session.open = 0;
    for (std::size_t i = 0; i < handled_signals.size(); ++i) {
        if (g_session.installed[i])
            ::sigaction(handled_signals[i].signal_number, &g_session.previous[i], nullptr);
        g_session.installed[i] = false;
    }
    ::close(g_session.wake_write);
    g_session.wake_write = -1;
    ::close(m_wake_read);
}

bool TerminalSession::take_redraw()
{
    char drain[64];
    while (::read(m_wake_read, drain, sizeof drain) > 0) { }
    if (!g_session.redraw)
        return false;
    g_session.redraw = 0;
    return true;
}

}
