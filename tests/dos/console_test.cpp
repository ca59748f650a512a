// The console routines: time of day, pauses, and keys from a display or
// from standard input (a pipe, the end of input, a terminal).

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class FakeTime : public testing::Test {
protected:
    void SetUp() override { console::use_clock(&clock); }
    void TearDown() override
    {
        graphics::closegraph();
        graphics::use_display_opener({});
        console::use_clock(nullptr);
    }

    console::FakeClock clock { { 23, 59, 58, 75 }, 4ms };
    // Outlives the display that closegraph destroys in TearDown.
    graphics::MemoryScreen screen { clock };
};

TEST_F(FakeTime, GettimeFillsTheFieldsFromTheClock)
{
    struct console::time t { };
    console::gettime(&t);
    EXPECT_EQ(t.ti_hour, 23);
    EXPECT_EQ(t.ti_min, 59);
    EXPECT_EQ(t.ti_sec, 58);
    EXPECT_EQ(t.ti_hund, 75);
    clock.advance(1250ms); // past midnight
    console::gettime(&t);
    EXPECT_EQ(t.ti_hour, 0);
    EXPECT_EQ(t.ti_min, 0);
    EXPECT_EQ(t.ti_sec, 0);
    EXPECT_EQ(t.ti_hund, 0);
}

TEST_F(FakeTime, DelayAndMillisMoveTogether)
{
    auto const before = console::millis();
    console::delay(1500);
    EXPECT_EQ(console::millis() - before, 1500);
    console::delay(0);
    EXPECT_EQ(console::millis() - before, 1500);
}

TEST_F(FakeTime, KeysComeFromTheDisplayAndStayUntilTaken)
{
    graphics::use_display_opener(graphics::memory_display_opener(screen));
    graphics::registerbgidriver(graphics::EGAVGA_driver);
    int driver = graphics::DETECT, mode = 0;
    graphics::initgraph(&driver, &mode, "");
    ASSERT_EQ(graphics::graphresult(), graphics::grOk);

    screen.press('a', 300ms);
    EXPECT_EQ(console::kbhit(), 0);
    console::delay(299);
    EXPECT_EQ(console::kbhit(), 0);
    console::delay(1);
    EXPECT_NE(console::kbhit(), 0);
    EXPECT_NE(console::kbhit(), 0);
    EXPECT_EQ(console::getch(), 'a');
    EXPECT_EQ(console::kbhit(), 0);
    EXPECT_EQ(console::getch(), EOF); // no key will ever come
}

// Standard input replaced for the length of a test.
class StandardInput {
public:
    explicit StandardInput(int fd)
        : m_saved(dup(STDIN_FILENO))
    {
        dup2(fd, STDIN_FILENO);
    }
    ~StandardInput()
    {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

TEST(StdinKeys, APipeGivesOneByteAtATimeThenEndOfInput)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        StandardInput in(fds[0]);
        EXPECT_EQ(console::kbhit(), 0);
        ASSERT_EQ(write(fds[1], "xy", 2), 2);
        EXPECT_NE(console::kbhit(), 0);
        EXPECT_EQ(console::getch(), 'x');
        close(fds[1]);
        EXPECT_EQ(console::getch(), 'y');
        EXPECT_NE(console::kbhit(), 0); // the end of input counts as a key
        EXPECT_EQ(console::getch(), EOF);
    }
    close(fds[0]);
}

TEST(StdinKeys, AClosedInputIsAKeyNotAHang)
{
    int const saved = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    EXPECT_NE(console::kbhit(), 0);
    EXPECT_EQ(console::getch(), EOF);
    dup2(saved, STDIN_FILENO);
    close(saved);
}

struct Terminal {
    Terminal()
    {
        termios mode {};
        cfmakeraw(&mode);
        mode.c_lflag |= ICANON | ECHO | ISIG;
        mode.c_oflag |= OPOST;
        if (openpty(&master, &slave, nullptr, &mode, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        tcgetattr(slave, &before);
    }
    ~Terminal()
    {
        close(master);
        close(slave);
    }
    bool mode_unchanged() const
    {
        termios now {};
        tcgetattr(slave, &now);
        return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag
            && now.c_cc[VMIN] == before.c_cc[VMIN];
    }
    void wait_for_key_mode() const
    {
        for (int i = 0; i < 1000 && mode_unchanged(); ++i)
            usleep(5'000);
        EXPECT_FALSE(mode_unchanged()) << "the terminal never left line mode";
    }
    // What is typed and not yet read, taken without waiting for a line.
    std::string unread() const
    {
        termios mode = before;
        mode.c_lflag &= static_cast<tcflag_t>(~ICANON);
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &mode);
        char buffer[64];
        ssize_t const got = read(slave, buffer, sizeof buffer);
        tcsetattr(slave, TCSANOW, &before);
        return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
    }
    std::string echoed() const
    {
        int const flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buffer[64];
        ssize_t const got = read(master, buffer, sizeof buffer);
        fcntl(master, F_SETFL, flags);
        return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
    }

    int master = -1, slave = -1;
    termios before {};
};

// A key typed on a terminal arrives without Enter and without echo; the
// terminal's mode is as it was afterwards, and the next key stays typed.
TEST(StdinKeys, ATerminalGivesKeysWithoutEnterOrEcho)
{
    Terminal terminal;
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(terminal.slave, STDIN_FILENO);
        _exit(console::getch() == 'k' ? 0 : 1);
    }
    terminal.wait_for_key_mode();
    ASSERT_EQ(write(terminal.master, "kz", 2), 2);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(terminal.mode_unchanged());
    EXPECT_EQ(terminal.echoed(), "");
    EXPECT_EQ(terminal.unread(), "z");
}

// Ctrl+C (or a hang-up, or kill) while waiting for the key ends the program
// the usual way, with the terminal's mode put back first.
TEST(StdinKeys, ASignalDuringTheWaitRestoresTheTerminal)
{
    for (int signal_number : { SIGINT, SIGTERM, SIGHUP }) {
        Terminal terminal;
        pid_t const child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(terminal.slave, STDIN_FILENO);
            console::getch();
            _exit(0);
        }
        terminal.wait_for_key_mode();
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << signal_number;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_TRUE(terminal.mode_unchanged()) << signal_number;
    }
}

}
