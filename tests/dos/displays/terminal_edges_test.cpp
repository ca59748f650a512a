// The built clock on a pty that plays the terminal, answering what it is
// asked as a broken or hostile terminal might: sizes no screen has, a flood
// of bytes, odd environment values. Whatever it says, the clock shows a
// picture with its memory bounded, ends on a key and gives the terminal back.

#include "terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace graphics::displays;
using Clock = std::chrono::steady_clock;

namespace {

// What the memory of one clock may come to, whatever its terminal says.
// A sanitizer's shadow memory and red zones come on top (about 35 MB for
// the same run, whose own peak is near 30 MB).
#ifdef CLOCK_SANITIZED
constexpr long memory_bound_kb = 96 * 1024;
#else
constexpr long memory_bound_kb = 64 * 1024;
#endif

struct Terminal {
    char const* name;
    unsigned short columns = 80, rows = 24;
    unsigned short width_pixels = 0, height_pixels = 0; // told by TIOCGWINSZ
    std::string reply; // typed back once the query has come
    std::vector<std::string> environment = {};
    char const* look_for = nullptr; // in the output, besides a picture
    char const* never = nullptr; // never in the output
    // Standard input /dev/null and no controlling terminal: no keyboard.
    bool no_keyboard = false;
};

void PrintTo(Terminal const& terminal, std::ostream* out) { *out << terminal.name; }

std::string const da1_sixel = "\x1b[?63;1;2;4;6;9;15;16;22;28c";

struct ClockRun {
    std::string output;
    int status = 0;
    long peak_kb = 0;
    double first_picture_seconds = -1;
    bool ended = false;
};

// A sixel image, or the border and more in symbols, between taking the screen and
// giving it back.
bool has_picture(std::string const& output)
{
    std::size_t const entered = output.find(enter_sequence);
    if (entered == std::string::npos)
        return false;
    std::size_t const from = entered + enter_sequence.size();
    std::string const drawn = output.substr(from, output.find(restore_sequence, from) - from);
    return drawn.find("\x1bP") != std::string::npos || drawn.size() > 500;
}

// Starts the clock on a new pty as the terminal of its own session, answers
// the query, types a key once a picture has come, and waits for the end.
ClockRun run_clock(Terminal const& terminal)
{
    winsize size {};
    size.ws_col = terminal.columns;
    size.ws_row = terminal.rows;
    size.ws_xpixel = terminal.width_pixels;
    size.ws_ypixel = terminal.height_pixels;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return {};
    std::vector<std::string> environment
        = { "TERM=xterm-256color", "LANG=C.UTF-8", "CLOCK_DISPLAY=terminal", "PATH=/usr/bin:/bin" };
    for (std::string const& entry : terminal.environment) {
        std::string const name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](std::string const& e) { return e.starts_with(name); });
        environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = CLOCK_PROGRAM;
    char* argv[] = { program, nullptr };

    pid_t const child = ::fork();
    if (child == 0) {
        ::setsid();
        if (terminal.no_keyboard) {
            int const nothing = ::open("/dev/null", O_RDONLY);
            ::dup2(nothing, 0);
        } else {
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
        }
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::close(master);
        ::close(slave);
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    // The slave stays open here too, so that what the clock wrote last can
    // still be read after it ended (no hang-up in between).
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    ClockRun run;
    auto const start = Clock::now();
    std::size_t replied = std::string::npos; // how much of the reply is sent
    bool key_sent = false;
    auto const note_picture = [&] {
        if (run.first_picture_seconds < 0 && has_picture(run.output))
            run.first_picture_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (;;) {
        if (replied == std::string::npos && run.output.find("\x1b[c") != std::string::npos)
            replied = 0;
        if (replied != std::string::npos && replied < terminal.reply.size()) {
            ssize_t const put = ::write(master, terminal.reply.data() + replied,
                std::min<std::size_t>(terminal.reply.size() - replied, 4096));
            if (put > 0)
                replied += static_cast<std::size_t>(put);
        }
        note_picture();
        if (run.first_picture_seconds >= 0 && !key_sent && !terminal.no_keyboard) {
            [[maybe_unused]] auto const put = ::write(master, "q", 1);
            key_sent = true;
        }
        pollfd out { master, POLLIN, 0 };
        if (::poll(&out, 1, 10) > 0) {
            char buffer[65536];
            ssize_t const got = ::read(master, buffer, sizeof buffer);
            if (got > 0)
                run.output.append(buffer, static_cast<std::size_t>(got));
        }
        rusage usage {};
        pid_t const done = ::wait4(child, &run.status, WNOHANG, &usage);
        if (done == child) {
            run.peak_kb = usage.ru_maxrss;
            run.ended = true;
            break;
        }
        if (Clock::now() - start > std::chrono::seconds(30)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
            break;
        }
    }
    // What was written last, until nothing more comes.
    for (;;) {
        pollfd out { master, POLLIN, 0 };
        if (::poll(&out, 1, 300) <= 0)
            break;
        char buffer[65536];
        ssize_t const got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EAGAIN)
            continue;
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(got));
        note_picture();
    }
    note_picture();
    ::close(slave);
    ::close(master);
    return run;
}

}

class TerminalEdges : public testing::TestWithParam<Terminal> { };

TEST_P(TerminalEdges, APictureWithBoundedMemoryAndTheTerminalBack)
{
    Terminal const& terminal = GetParam();
    ClockRun const run = run_clock(terminal);
    ASSERT_TRUE(run.ended) << "still running after 30 s";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_GE(run.first_picture_seconds, 0) << "no picture";
    // Generous: the bound catches a cost that grows with what the terminal
    // sends, not a slow machine.
    EXPECT_LT(run.first_picture_seconds, 5.0);
    EXPECT_LT(run.peak_kb, memory_bound_kb);
    // The terminal given back, then the closing line (after what the
    // terminal echoes of input typed once its modes are back).
    std::size_t const restored = run.output.find(restore_sequence);
    ASSERT_NE(restored, std::string::npos);
    EXPECT_NE(run.output.find("Clock stopped.", restored), std::string::npos);
    if (terminal.look_for) {
        EXPECT_NE(run.output.find(terminal.look_for), std::string::npos) << terminal.look_for;
    }
    if (terminal.never) {
        EXPECT_EQ(run.output.find(terminal.never), std::string::npos) << terminal.never;
    }
    std::cout << terminal.name << ": first picture after " << run.first_picture_seconds << " s, peak "
              << run.peak_kb / 1024 << " MB\n";
}

INSTANTIATE_TEST_SUITE_P(Hostile, TerminalEdges,
    testing::Values(Terminal { "cell_0x0", 80, 24, 0, 0, "\x1b[6;0;0t" + da1_sixel },
        Terminal { "cell_1x1", 80, 24, 0, 0, "\x1b[6;1;1t" + da1_sixel, {}, "\x1bP" },
        Terminal { "cell_65535x65535", 80, 24, 0, 0, "\x1b[6;65535;65535t" + da1_sixel },
        Terminal { "window_pixels_0", 80, 24, 0, 0, da1_sixel },
        Terminal { "window_pixels_65535x65535", 80, 24, 65535, 65535, da1_sixel },
        Terminal { "cells_65535x65535", 65535, 65535, 0, 0, da1_sixel },
        Terminal { "cells_and_pixels_large", 1000, 1000, 16000, 16000, da1_sixel, {}, "\x1bP" },
        Terminal { "a_megabyte_of_c", 80, 24, 800, 480, std::string(1 << 20, 'c') },
        // Nothing to read keys from: it says so, and ends at the end of its input.
        Terminal { "no_keyboard", 80, 24, 0, 0, "", {}, "keys cannot be read", nullptr, true }),
    [](auto const& info) { return std::string(info.param.name); });
