/*
 * Checks three start-up steps that work on process-wide state: judging QT_SCALE_FACTOR, settling
 * DBUS_SESSION_BUS_ADDRESS and filling closed standard streams. The first two tests walk a table
 * of cases, set the environment, make one call, then look at the returned text or at the variable
 * left behind, and unset what they used. The stream test changes file descriptors, so each case
 * runs in a forked child that reports through its exit status.
 */
#include <process_start.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace display_probe;
namespace fs = std::filesystem;

namespace {

// Null removes the variable while "" sets it to an empty value, and the tables use both.
// Overwriting is needed because the previous case's value may still be there.
void set_or_unset(char const* name, char const* value)
{
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

}

TEST(ProcessStart, RefusesAScaleFactorNoWindowShowsAtNamingTheVariable)
{
    struct Case {
        char const* value;
        bool usable;
    };
    // Unset and empty count as usable. The accepted numbers run from 0.5 to 16, while 0.01 and 1e9
    // are refused, so the limits lie somewhere between and are not pinned here. "1e999" is too
    // large for a double, and "2x" starts as a number but has a character left over.
    Case const cases[] = {
        { nullptr, true },
        { "", true },
        { "1", true },
        { "2", true },
        { "1.5", true },
        { "0.5", true },
        { "16", true },
        { "0", false },
        { "-1", false },
        { "NaN", false },
        { "nan", false },
        { "inf", false },
        { "1e9", false },
        { "1e999", false },
        { "0.01", false },
        { "two", false },
        { "2x", false },
        { "\x1b]0;title\a", false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        set_or_unset("QT_SCALE_FACTOR", c.value);
        std::string const problem = scale_factor_problem();
        if (c.usable) {
            EXPECT_EQ(problem, "");
        } else {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the text begins with the variable's name.
            EXPECT_EQ(problem.rfind("QT_SCALE_FACTOR=", 0), 0u) << problem;
            EXPECT_NE(problem.find("not a usable scale factor"), std::string::npos) << problem;
            // Shown on a terminal: no control character reaches it.
            for (char const ch : problem)
                EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << problem;
        }
    }
    ::unsetenv("QT_SCALE_FACTOR");
}

TEST(ProcessStart, UsesTheSessionBusThatIsThereOrNone)
{
    fs::path const runtime = fs::path(testing::TempDir()) / "process_start_runtime";
    fs::path const with_bus = runtime / "with-bus";
    fs::path const without_bus = runtime / "without-bus";
    // An assertion that fails further down returns before the final clean-up. A socket file left
    // that way would make the next bind fail, as the path would already exist.
    fs::remove_all(runtime);
    fs::create_directories(with_bus);
    fs::create_directories(without_bus);
    // A socket where a service manager puts the user's bus.
    int const listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string const bus = (with_bus / "bus").string();
    // The strict comparison keeps one byte for the terminator: copy writes none, and the zeroed
    // address supplies it.
    ASSERT_LT(bus.size(), sizeof address.sun_path);
    bus.copy(address.sun_path, bus.size());
    // Binding creates the socket file. Nothing listens on it, so the case with a bus rests on a
    // socket being at that path, not on a connection being accepted.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    // A plain file named bus is no bus.
    fs::create_directories(runtime / "file-bus");
    {
        std::FILE* file = std::fopen((runtime / "file-bus" / "bus").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }

    struct Case {
        char const* name;
        char const* address;
        std::string runtime;
        char const* expected; // nullptr: left unset
    };
    // The given address is paired with a folder that has no bus, so its value can only have been
    // kept, not derived from the folder.
    Case const cases[] = {
        { "an address given", "unix:path=/somewhere", without_bus.string(), "unix:path=/somewhere" },
        { "the user's bus in the runtime folder", nullptr, with_bus.string(), nullptr },
        { "no bus anywhere", nullptr, without_bus.string(), "disabled:" },
        { "an empty address, no bus", "", without_bus.string(), "disabled:" },
        { "no runtime folder", nullptr, "", "disabled:" },
        { "a relative runtime folder", nullptr, "relative", "disabled:" },
        { "a file where the bus would be", nullptr, (runtime / "file-bus").string(), "disabled:" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        set_or_unset("DBUS_SESSION_BUS_ADDRESS", c.address);
        // An empty string in the table stands for an unset variable, so "no runtime folder" tests
        // absence, not an empty value.
        set_or_unset("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        no_session_bus_autolaunch();
        char const* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.expected)
            EXPECT_STREQ(now, c.expected);
        else
            EXPECT_EQ(now, nullptr);
    }
    ::close(listener);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime);
}

// In a child of its own each time: the test closes standard streams.
TEST(ProcessStart, OpensClosedStandardStreamsOnDevNull)
{
    struct Case {
        char const* name;
        std::vector<int> closed;
    };
    Case const cases[] = {
        { "none closed", {} },
        { "input closed", { STDIN_FILENO } },
        { "output and error closed", { STDOUT_FILENO, STDERR_FILENO } },
        { "all three closed", { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO } },
    };
    // The device number in st_rdev identifies /dev/null whichever descriptor it is reached
    // through.
    struct stat null_device { };
    ASSERT_EQ(::stat("/dev/null", &null_device), 0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        // A failed expectation in the child would be recorded only in the child's copy of the test
        // state, so it answers with an exit code. _exit also skips the exit handlers and stdio
        // buffers inherited from the parent.
        if (child == 0) {
            // The streams left open are on something else than /dev/null.
            int const zero = ::open("/dev/zero", O_RDWR);
            for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
                ::dup2(zero, fd);
            ::close(zero);
            // Closing comes after all three streams were pointed at /dev/zero, so exactly the
            // listed ones are missing, however the test itself was started.
            for (int const fd : c.closed)
                ::close(fd);
            open_missing_standard_streams();
            for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
                struct stat stream { };
                if (::fstat(fd, &stream) != 0)
                    ::_exit(10 + fd); // still closed
                bool const was_closed = std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
                // Being on /dev/null must agree with having been closed. With only input closed,
                // descriptor 0 must match and 1 and 2 must not; output found on /dev/null would
                // exit with 21.
                if ((stream.st_rdev == null_device.st_rdev) != was_closed)
                    ::_exit(20 + fd); // a closed one not on /dev/null, or an open one replaced
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status has a meaning only after a normal exit; a child killed by a signal stops
        // the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10+fd: still closed; 20+fd: on the wrong file";
    }
}
