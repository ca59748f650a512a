#include "terminal_session.h"

#include "terminal_writer.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace graphics::displays {

namespace {

    void on_terminating_signal(int, siginfo_t*, void*);
    void on_wake(int);

    // The signals whose default action ends the process; their handler
    // gives the terminal back and raises them again.
    constexpr std::array<int, 21> terminating_signals { SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
        SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
        SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR };
    // Those a fault in the program raises; after a real one the previous
    // handler gets it back, so a sanitizer still reports it.
    constexpr std::array<int, 6> fault_signals { SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS };
    // Those the loop acts on.
    constexpr std::array<int, 3> wake_signals { SIGTSTP, SIGCONT, SIGWINCH };

    bool is_fault(int signal_number)
    {
        for (int const fault : fault_signals)
            if (fault == signal_number)
                return true;
        return false;
    }

    // Room for every signal number there is, real-time ones included.
    constexpr std::size_t max_signals = 65;

    // What the handlers and the loop need to give the terminal back and
    // take it again. A signal can come at any moment, so this is plain data
    // set up before the handlers go in.
    struct SessionState {
        volatile std::sig_atomic_t open = 0; // a session exists
        volatile std::sig_atomic_t taken = 0; // the terminal is in its modes now
        volatile std::sig_atomic_t redraw = 0;
        volatile std::sig_atomic_t suspend = 0; // Ctrl+Z came
        volatile std::sig_atomic_t continued = 0; // SIGCONT came
        int input_fd = -1;
        int output_fd = -1;
        bool full_screen = false;
        bool have_modes = false;
        termios saved_modes {};
        termios key_modes {};
        std::array<char, 256> extra {};
        std::size_t extra_length = 0;
        int wake_write = -1;
        std::array<struct sigaction, max_signals> previous {};
        std::array<bool, max_signals> installed {};
        std::terminate_handler previous_terminate = nullptr;
    };

    SessionState g_session;

    // Every signal the session handles, in a set.
    sigset_t handled_set()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int const signal_number : terminating_signals)
            sigaddset(&set, signal_number);
        for (int const signal_number : fault_signals)
            sigaddset(&set, signal_number);
        for (int const signal_number : wake_signals)
            sigaddset(&set, signal_number);
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
            sigaddset(&set, signal_number);
        return set;
    }

    // Async-signal-safe, like everything the handlers call. The caller has
    // SIGTTOU blocked: the shell may have taken the terminal already (the
    // program's wrapping shell stopped at once on Ctrl+Z), and setting the
    // modes from the background must not stop the process halfway.
    void give_back(std::string_view tail)
    {
        if (!g_session.taken)
            return;
        g_session.taken = 0;
        if (g_session.full_screen) {
            write_fully(g_session.output_fd, g_session.extra.data(), g_session.extra_length);
            write_fully(g_session.output_fd, tail.data(), tail.size());
        }
        if (g_session.have_modes)
            while (::tcsetattr(g_session.input_fd, TCSANOW, &g_session.saved_modes) != 0 && errno == EINTR) {
            }
    }

    void wake()
    {
        char const byte = 1;
        [[maybe_unused]] auto const ignored = ::write(g_session.wake_write, &byte, 1);
    }

    void on_terminating_signal(int signal_number, siginfo_t* info, void*)
    {
        int const saved_errno = errno;
        give_back(restore_sequence);
        errno = saved_errno;
        auto const index = static_cast<std::size_t>(signal_number);
        if (is_fault(signal_number) && info && info->si_code > 0) {
            // A fault of the program's own: the instruction runs again on
            // return and faults under the action it had before.
            ::sigaction(signal_number, &g_session.previous[index], nullptr);
            return;
        }
        // SA_RESETHAND has put the default action back; the raised signal is
        // delivered when this handler returns.
        ::raise(signal_number);
    }

    void on_wake(int signal_number)
    {
        int const saved_errno = errno;
        if (signal_number == SIGTSTP)
            g_session.suspend = 1;
        else if (signal_number == SIGCONT)
            g_session.continued = 1;
        else
            g_session.redraw = 1;
        wake();
        errno = saved_errno;
    }

    // No handler sees another's work half done, nor the loop's: the handled
    // signals wait while one runs, and SIGTTOU cannot stop a give-back.
    void install(int signal_number)
    {
        bool const wakes = signal_number == SIGTSTP || signal_number == SIGCONT || signal_number == SIGWINCH;
        struct sigaction action { };
        action.sa_mask = handled_set();
        sigaddset(&action.sa_mask, SIGTTOU);
        if (wakes) {
            action.sa_handler = on_wake;
            action.sa_flags = SA_RESTART;
        } else {
            action.sa_sigaction = on_terminating_signal;
            action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        }
        ::sigaction(signal_number, &action, nullptr);
    }

    void give_back_at_exit()
    {
        sigset_t blocked = handled_set();
        sigaddset(&blocked, SIGTTOU);
        sigset_t old;
        ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
        give_back(restore_sequence);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    // An uncaught exception: the terminal first, so the message that
    // follows stays on the screen.
    void give_back_at_terminate()
    {
        give_back_at_exit();
        if (g_session.previous_terminate)
            g_session.previous_terminate();
        std::abort();
    }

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

    // Keys typed ahead, before the modes changed, were echoed by the
    // terminal's driver onto the screen the shell gets back. The keys stay
    // for the shell; their echo is wiped, a column a key (exact for the
    // printable keys one types ahead; never past the start of the line).
    std::string echo_wiped(int input_fd, int output_fd)
    {
        struct stat in {
        }, out {};
        if (!g_session.have_modes || !(g_session.saved_modes.c_lflag & ECHO)
            || !(g_session.saved_modes.c_lflag & ICANON) || ::fstat(input_fd, &in) != 0
            || ::fstat(output_fd, &out) != 0 || in.st_rdev != out.st_rdev)
            return {};
        int waiting = 0;
        if (::ioctl(input_fd, FIONREAD, &waiting) != 0 || waiting <= 0 || waiting > 64)
            return {}; // more than a few keys: pasted text, whose echo may span lines
        return std::string(static_cast<std::size_t>(waiting), '\b') + "\x1b[K";
    }

    bool fits_extra(std::string_view extra) { return extra.size() <= g_session.extra.size(); }

    // With the handled signals blocked.
    void store_extra(std::string_view extra)
    {
        if (!extra.empty()) // an empty view may have no data at all
            std::memcpy(g_session.extra.data(), extra.data(), extra.size());
        g_session.extra_length = extra.size();
    }

    // Blocks the handled signals for its lifetime, so a handler never sees
    // the state half made or half undone; SIGTTOU too when asked.
    class SignalsHeld {
    public:
        explicit SignalsHeld(bool with_ttou = false)
        {
            sigset_t blocked = handled_set();
            if (with_ttou)
                sigaddset(&blocked, SIGTTOU);
            ::pthread_sigmask(SIG_BLOCK, &blocked, &m_old);
        }
        ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
        SignalsHeld(SignalsHeld const&) = delete;
        SignalsHeld& operator=(SignalsHeld const&) = delete;

    private:
        sigset_t m_old;
    };

    // The modes first: a process in the background is stopped there
    // (SIGTTOU, to its whole job) until it is in the foreground again, before
    // it writes; it does not spin.
    void take_again()
    {
        SignalsHeld const held;
        if (!g_session.open)
            return;
        if (g_session.have_modes)
            while (::tcsetattr(g_session.input_fd, TCSANOW, &g_session.key_modes) != 0 && errno == EINTR) { }
        if (g_session.full_screen)
            write_fully(g_session.output_fd, enter_sequence.data(), enter_sequence.size());
        g_session.taken = 1;
        g_session.redraw = 1;
    }

    // Ctrl+Z: the terminal back, then the stop SIGTSTP's default action
    // makes; on from here when continued.
    void suspend()
    {
        {
            SignalsHeld const held(true);
            give_back(suspend_sequence);
        }
        struct sigaction stop { };
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        struct sigaction mine { };
        ::sigaction(SIGTSTP, &stop, &mine);
        ::raise(SIGTSTP);
        ::sigaction(SIGTSTP, &mine, nullptr);
        // Continued, or never stopped (an orphaned job ignores the stop):
        // the terminal is taken again either way.
        g_session.continued = 1;
    }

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
    if (!fits_extra(extra_restore))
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
    sigset_t const handled = handled_set();
    g_session.input_fd = input_fd;
    g_session.output_fd = output_fd;
    g_session.full_screen = full_screen;
    g_session.wake_write = pipe_fds[1];
    g_session.redraw = 0;
    g_session.suspend = 0;
    g_session.continued = 0;
    store_extra(extra_restore);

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

    for (int signal_number = 1; signal_number < static_cast<int>(max_signals); ++signal_number) {
        if (!sigismember(&handled, signal_number))
            continue;
        auto const index = static_cast<std::size_t>(signal_number);
        ::sigaction(signal_number, nullptr, &g_session.previous[index]);
        // A signal the caller chose to ignore (nohup, background jobs, a shell
        // without job control) stays ignored.
        g_session.installed[index] = g_session.previous[index].sa_handler != SIG_IGN;
        if (g_session.installed[index])
            install(signal_number);
    }
    g_session.previous_terminate = std::set_terminate(give_back_at_terminate);

    static bool const exit_hook = std::atexit(give_back_at_exit) == 0;
    (void)exit_hook;

    g_session.open = 1;
    g_session.taken = 1;
    if (full_screen) {
        std::string const wiped = echo_wiped(input_fd, output_fd);
        write_fully(output_fd, wiped.data(), wiped.size());
        write_fully(output_fd, enter_sequence.data(), enter_sequence.size());
    }
    return { std::move(session), {} };
}

bool TerminalSession::set_extra_restore(std::string_view extra)
{
    if (!fits_extra(extra))
        return false;
    SignalsHeld const held;
    store_extra(extra);
    return true;
}

TerminalSession::~TerminalSession()
{
    SignalsHeld const held(true);
    give_back(restore_sequence);
    g_session.open = 0;
    std::set_terminate(g_session.previous_terminate);
    for (std::size_t i = 0; i < max_signals; ++i) {
        if (g_session.installed[i])
            ::sigaction(static_cast<int>(i), &g_session.previous[i], nullptr);
        g_session.installed[i] = false;
    }
    ::close(g_session.wake_write);
    g_session.wake_write = -1;
    ::close(m_wake_read);
}

bool TerminalSession::stop_due() const { return g_session.suspend != 0; }

bool TerminalSession::take_redraw()
{
    char drain[64];
    while (::read(m_wake_read, drain, sizeof drain) > 0) { }
    if (g_session.suspend) {
        g_session.suspend = 0;
        suspend();
    }
    if (g_session.continued) {
        // Also after SIGSTOP, where nothing was given back but the shell has
        // put its own modes in meanwhile and may have written on the picture.
        g_session.continued = 0;
        take_again();
    }
    if (!g_session.redraw)
        return false;
    g_session.redraw = 0;
    return true;
}

}
