#include "terminal_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace graphics::displays;

namespace {

// A pty without a reader thread, so a forked child can use it safely; the
// little this writes fits in the pty's buffer.
struct BarePty {
    int master = -1;
    int slave = -1;
    BarePty()
    {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            std::abort();
    }
    ~BarePty()
    {
        ::close(master);
        ::close(slave);
    }
    std::string read_all() const
    {
        std::string out;
        char buffer[4096];
        pollfd in { master, POLLIN, 0 };
        while (::poll(&in, 1, 200) > 0) {
            ssize_t const got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }
};

bool same_modes(termios const& a, termios const& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
        && a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

termios modes_of(int fd)
{
    termios modes {};
    ::tcgetattr(fd, &modes);
    return modes;
}

bool ends_with(std::string const& text, std::string_view tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}

TEST(TerminalSession, TakesTheTerminalOverAndGivesItBack)
{
    BarePty pty;
    termios const before = modes_of(pty.slave);
    {
        auto opened = TerminalSession::begin(pty.slave, pty.slave);
        ASSERT_TRUE(opened.value) << opened.problem;
        EXPECT_TRUE(opened.value->input_is_terminal());
        termios const during = modes_of(pty.slave);
        EXPECT_FALSE(during.c_lflag & ICANON);
        EXPECT_FALSE(during.c_lflag & ECHO);
        EXPECT_TRUE(during.c_lflag & ISIG);
        EXPECT_EQ(during.c_cc[VMIN], 1);
        EXPECT_EQ(pty.read_all(), enter_sequence);
    }
    EXPECT_TRUE(same_modes(modes_of(pty.slave), before));
    EXPECT_EQ(pty.read_all(), restore_sequence);
}

TEST(TerminalSession, ATypedAheadKeyIsLeftForTheNextReader)
{
    BarePty pty;
    {
        auto opened = TerminalSession::begin(pty.slave, pty.slave);
        ASSERT_TRUE(opened.value);
        ASSERT_EQ(::write(pty.master, "x", 1), 1);
        pollfd in { pty.slave, POLLIN, 0 };
        ASSERT_EQ(::poll(&in, 1, 5000), 1);
    }
    // The restore did not flush it: the shell would read it now.
    pollfd in { pty.slave, POLLIN, 0 };
    ASSERT_EQ(::poll(&in, 1, 0), 1);
    char key = 0;
    ASSERT_EQ(::read(pty.slave, &key, 1), 1);
    EXPECT_EQ(key, 'x');
}

// Keys typed before the session were echoed by the driver; the echo is
// wiped before the alternate screen saves the cursor, the keys stay.
TEST(TerminalSession, TheEchoOfKeysTypedBeforeIsWipedTheKeysStay)
{
    BarePty pty;
    ASSERT_EQ(::write(pty.master, "xy", 2), 2);
    ASSERT_EQ(pty.read_all(), "xy"); // the echo
    {
        auto opened = TerminalSession::begin(pty.slave, pty.slave);
        ASSERT_TRUE(opened.value);
        EXPECT_EQ(pty.read_all(), "\b\b\x1b[K" + std::string(enter_sequence));
    }
    pty.read_all();
    termios raw = modes_of(pty.slave);
    raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
    ::tcsetattr(pty.slave, TCSANOW, &raw);
    char keys[3] = {};
    ASSERT_EQ(::read(pty.slave, keys, 2), 2);
    EXPECT_STREQ(keys, "xy");
}

TEST(TerminalSession, OnlyOneAtATime)
{
    BarePty pty;
    auto first = TerminalSession::begin(pty.slave, pty.slave);
    ASSERT_TRUE(first.value);
    auto second = TerminalSession::begin(pty.slave, pty.slave);
    EXPECT_FALSE(second.value);
    EXPECT_FALSE(second.problem.empty());
}

TEST(TerminalSession, AChangeOfSizeIsReportedOnce)
{
    BarePty pty;
    auto opened = TerminalSession::begin(pty.slave, pty.slave);
    ASSERT_TRUE(opened.value);
    EXPECT_FALSE(opened.value->take_redraw());
    ::raise(SIGWINCH);
    pollfd wake { opened.value->redraw_fd(), POLLIN, 0 };
    EXPECT_EQ(::poll(&wake, 1, 5000), 1);
    EXPECT_TRUE(opened.value->take_redraw());
    EXPECT_FALSE(opened.value->take_redraw());
}

struct WayOut {
    char const* name;
    std::function<void()> leave;
    int signal; // 0: a normal exit with status 3
};

void PrintTo(WayOut const& way, std::ostream* out) { *out << way.name; }

class TerminalSessionWayOut : public testing::TestWithParam<WayOut> { };

TEST_P(TerminalSessionWayOut, RestoresTheTerminalAndEndsAsItWouldHave)
{
    BarePty pty;
    termios const before = modes_of(pty.slave);
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit const no_core { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        auto opened = TerminalSession::begin(pty.slave, pty.slave);
        if (!opened.value)
            ::_exit(99);
        GetParam().leave();
        ::_exit(98); // the signal did not end the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (GetParam().signal) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    std::string const output = pty.read_all();
    EXPECT_TRUE(output.starts_with(enter_sequence));
    EXPECT_TRUE(ends_with(output, restore_sequence)) << output.size();
    EXPECT_TRUE(same_modes(modes_of(pty.slave), before));
}

// Every signal whose default action ends the process, sent from outside.
WayOut sent(char const* name, int signal_number)
{
    return { name, [signal_number] { ::kill(::getpid(), signal_number); }, signal_number };
}

INSTANTIATE_TEST_SUITE_P(All, TerminalSessionWayOut,
    testing::Values(sent("SIGINT", SIGINT), sent("SIGTERM", SIGTERM), sent("SIGHUP", SIGHUP),
        sent("SIGQUIT", SIGQUIT), sent("SIGUSR1", SIGUSR1), sent("SIGUSR2", SIGUSR2),
        sent("SIGALRM", SIGALRM), sent("SIGVTALRM", SIGVTALRM), sent("SIGPROF", SIGPROF),
        sent("SIGXCPU", SIGXCPU), sent("SIGPWR", SIGPWR), sent("SIGSEGV", SIGSEGV), sent("SIGBUS", SIGBUS),
        sent("SIGFPE", SIGFPE), sent("SIGILL", SIGILL), sent("SIGSYS", SIGSYS), sent("SIGRTMIN", SIGRTMIN),
        WayOut { "abort", [] { std::abort(); }, SIGABRT }, WayOut { "exit", [] { std::exit(3); }, 0 }),
    [](auto const& info) { return std::string(info.param.name); });

// A real fault: the terminal is given back, and the fault then goes to
// whoever handled it before (the default action, or a sanitizer that
// reports it and aborts).
TEST(TerminalSession, AFaultGivesTheTerminalBackFirst)
{
    BarePty pty;
    termios const before = modes_of(pty.slave);
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit const no_core { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        auto opened = TerminalSession::begin(pty.slave, pty.slave);
        if (!opened.value)
            ::_exit(99);
        // A page that may not be touched: a fault, and no undefined behaviour.
        void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<int volatile*>(page) = 1;
        ::_exit(98);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_TRUE(WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGABRT) << strsignal(WTERMSIG(status));
    std::string const output = pty.read_all();
    EXPECT_NE(output.find(restore_sequence), std::string::npos);
    EXPECT_TRUE(same_modes(modes_of(pty.slave), before));
}

// An uncaught exception's message comes after the restore, so the clearing
// does not wipe it off the screen.
TEST(TerminalSession, AnUncaughtExceptionsMessageStaysOnTheScreen)
{
    BarePty pty;
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit const no_core { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::dup2(pty.slave, STDERR_FILENO);
        auto opened = TerminalSession::begin(pty.slave, pty.slave);
        if (!opened.value)
            ::_exit(99);
        // Uncaught where no test framework catches it.
        std::thread([] { throw std::length_error("too long by far"); }).join();
        ::_exit(98);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    std::string const output = pty.read_all();
    std::size_t const restored = output.find(restore_sequence);
    ASSERT_NE(restored, std::string::npos);
    EXPECT_NE(output.find("too long by far", restored), std::string::npos) << output;
}

TEST(TerminalSession, ASignalIgnoredBeforeStaysIgnored)
{
    for (int const signal_number : { SIGHUP, SIGINT, SIGTSTP }) {
        BarePty pty;
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setpgid(0, 0); // a stop would not be ignored in an orphaned group only
            ::signal(signal_number, SIG_IGN);
            auto opened = TerminalSession::begin(pty.slave, pty.slave);
            ::raise(signal_number);
            bool const still_taken = !(modes_of(pty.slave).c_lflag & ICANON);
            opened.value.reset();
            struct sigaction now { };
            ::sigaction(signal_number, nullptr, &now);
            ::_exit(still_taken && now.sa_handler == SIG_IGN ? 7 : 8);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child) << strsignal(signal_number);
        ASSERT_TRUE(WIFEXITED(status)) << strsignal(signal_number) << ": status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 7) << strsignal(signal_number);
    }
}

// Ctrl+Z (SIGTSTP) wakes the loop, which gives the terminal back and
// stops the process. A stop that gave nothing back (SIGSTOP) leaves the shell
// to put its modes in. Either way, when the process continues, the
// terminal is taken again and the whole picture must be drawn afresh.
TEST(TerminalSession, StoppedAndContinuedItTakesTheTerminalAgain)
{
    for (int const stop_signal : { SIGTSTP, SIGSTOP }) {
        BarePty pty;
        termios const before = modes_of(pty.slave);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setpgid(0, 0); // its own job, as a shell would start it
            auto opened = TerminalSession::begin(pty.slave, pty.slave);
            if (!opened.value)
                ::_exit(99);
            if (opened.value->take_redraw())
                ::_exit(98);
            pollfd wake { opened.value->redraw_fd(), POLLIN, 0 };
            while (::poll(&wake, 1, 10000) < 0 && errno == EINTR) { }
            bool const redraw = opened.value->take_redraw();
            bool const keys = !(modes_of(pty.slave).c_lflag & (ICANON | ECHO));
            opened.value.reset();
            ::_exit(redraw && keys ? 5 : 6);
        }
        std::string const name = strsignal(stop_signal);
        std::string output = pty.read_all();
        ASSERT_EQ(output, enter_sequence) << name;

        ASSERT_EQ(::kill(child, stop_signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << name << ": status " << status;
        EXPECT_EQ(WSTOPSIG(status), stop_signal);
        if (stop_signal == SIGTSTP) {
            // Nothing cleared: what the shell writes now stays.
            EXPECT_EQ(pty.read_all(), suspend_sequence) << name;
            EXPECT_TRUE(same_modes(modes_of(pty.slave), before)) << name;
        } else {
            EXPECT_EQ(pty.read_all(), "") << name;
            ::tcsetattr(pty.slave, TCSANOW, &before); // what the shell does
        }

        ASSERT_EQ(::kill(child, SIGCONT), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << name << ": status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 5) << name;
        output = pty.read_all();
        EXPECT_TRUE(output.starts_with(enter_sequence)) << name;
        EXPECT_TRUE(ends_with(output, restore_sequence)) << name;
        EXPECT_TRUE(same_modes(modes_of(pty.slave), before)) << name;
    }
}

// When no display is open, keys are read under the same rules, with
// nothing written to the screen.
TEST(TerminalSession, KeysOnlyTouchesTheModesAlone)
{
    BarePty pty;
    termios const before = modes_of(pty.slave);
    {
        auto opened = TerminalSession::begin_keys(pty.slave);
        ASSERT_TRUE(opened.value) << opened.problem;
        EXPECT_FALSE(modes_of(pty.slave).c_lflag & (ICANON | ECHO));
    }
    EXPECT_TRUE(same_modes(modes_of(pty.slave), before));
    EXPECT_EQ(pty.read_all(), "");
}
