// The built clock over a link of 9600 baud (960 bytes a second): it runs on
// a pty whose other side plays the terminal through a relay that passes on
// what the clock writes at that rate, as a serial line or a congested ssh
// would, and answers what the terminal is asked once the question has come
// through. Typed keys and answers go back at once. After a minute the face
// is at most a tick behind, and a key ends the clock within a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Wall = std::chrono::system_clock;
using Seconds = std::chrono::duration<double>;

constexpr double link_rate = 960; // bytes a second
// The relay's own buffer, with the pty's: about what pv and a pipe hold.
constexpr std::size_t relay_buffer = 16384;

struct Terminal {
    char const* name;
    std::string reply; // to the question, once it came through
    bool answers_status = true;
    bool gives_way = false; // pixels at first, symbols once the link is known
};

void PrintTo(Terminal const& terminal, std::ostream* out) { *out << terminal.name; }

double seconds_of(Wall::time_point t) { return Seconds(t.time_since_epoch()).count(); }

// What the clock wrote at one go: the frame of a tick, or of the ticks that
// waited for the link.
struct Burst {
    double written; // wall time, seconds
    std::size_t from; // offset in the output
    double shown = -1; // when its last byte came through
};

struct LinkRun {
    std::string output; // as the terminal got it
    std::vector<Burst> bursts;
    double started = 0;
    double key_typed = 0;
    double stopped_shown = -1; // the closing line came through
    double stopped_written = -1; // the closing line was written
    std::string left_unread; // for the shell, after the clock ended
    int status = -1;
};

// Counts what begins in `text` at or after `from`, `needle` long.
std::size_t count_from(std::string_view text, std::size_t from, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle, from); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

LinkRun run_clock(Terminal const& terminal, double key_after)
{
    LinkRun run;
    winsize size {};
    size.ws_col = 80;
    size.ws_row = 24;
    size.ws_xpixel = 800;
    size.ws_ypixel = 480;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return run;
    char const* envp[]
        = { "TERM=xterm-256color", "LANG=C.UTF-8", "CLOCK_DISPLAY=terminal", "PATH=/usr/bin:/bin", nullptr };
    char program[] = CLOCK_PROGRAM;
    char* argv[] = { program, nullptr };
    pid_t const child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::close(master);
        ::close(slave);
        ::execve(program, argv, const_cast<char* const*>(envp));
        ::_exit(127);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    std::string queued; // written, not yet through
    std::size_t received = 0;
    double last_arrival = -1;
    double last_pass = seconds_of(Wall::now());
    double allowance = 0;
    bool replied = false;
    bool ended = false;
    run.started = last_pass;
    std::vector<std::pair<double, std::size_t>> through; // when, how much in all
    auto const quiet_for = [&](double now) { return ended && queued.empty() && now - last_arrival > 0.5; };
    for (;;) {
        double now = seconds_of(Wall::now());
        if (run.key_typed == 0 && now - run.started >= key_after) {
            // Half a second into the tick of a minute step: its frame (the
            // dial recoloured, 1.5 KB) takes longer than a second at this
            // rate, the longest a key can find the link busy for.
            double const phase = now - std::floor(now);
            bool const minute_step = static_cast<long long>(std::floor(now)) % 60 == 0;
            if (phase >= 0.5 && phase < 0.6 && minute_step) {
                [[maybe_unused]] auto const put = ::write(master, "q", 1);
                run.key_typed = now;
            }
        }
        if (now - run.started > key_after + 90 || quiet_for(now))
            break;
        pollfd out { master, POLLIN, 0 };
        if (::poll(&out, 1, 2) > 0 && queued.size() < relay_buffer) {
            char buffer[4096];
            ssize_t const got = ::read(master, buffer, std::min(sizeof buffer, relay_buffer - queued.size()));
            now = seconds_of(Wall::now());
            if (got > 0) {
                if (now - last_arrival > 0.03)
                    run.bursts.push_back({ now, received });
                last_arrival = now;
                std::string_view const part(buffer, static_cast<std::size_t>(got));
                if (run.stopped_written < 0 && part.find("Clock stopped.") != std::string_view::npos)
                    run.stopped_written = now;
                queued.append(part);
                received += part.size();
            }
        }
        if (!ended) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                run.status = status;
            }
        }
        // The link passes on its bytes at its rate.
        allowance = std::min(allowance + (now - last_pass) * link_rate, 64.0);
        last_pass = now;
        auto const passing = std::min(queued.size(), static_cast<std::size_t>(allowance));
        if (passing == 0)
            continue;
        allowance -= static_cast<double>(passing);
        std::size_t const before = run.output.size();
        run.output.append(queued, 0, passing);
        queued.erase(0, passing);
        through.emplace_back(now, run.output.size());
        // The terminal answers what has come through, in order.
        std::size_t const look_from = before >= 8 ? before - 8 : 0;
        if (!replied && run.output.find("\x1b[c", look_from) != std::string::npos) {
            replied = true;
            [[maybe_unused]] auto const put = ::write(master, terminal.reply.data(), terminal.reply.size());
        }
        if (terminal.answers_status) {
            std::size_t const requests = count_from(run.output, look_from, "\x1b[5n")
                - count_from(std::string_view(run.output).substr(0, before), look_from, "\x1b[5n");
            for (std::size_t i = 0; i < requests; ++i) {
                [[maybe_unused]] auto const put = ::write(master, "\x1b[0n", 4);
            }
        }
        if (run.stopped_shown < 0
            && run.output.find("Clock stopped.", look_from > 16 ? look_from - 16 : 0) != std::string::npos)
            run.stopped_shown = now;
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &run.status, 0);
    }
    for (std::size_t i = 0; i < run.bursts.size(); ++i) {
        std::size_t const end = i + 1 < run.bursts.size() ? run.bursts[i + 1].from : received;
        auto const at
            = std::find_if(through.begin(), through.end(), [&](auto const& t) { return t.second >= end; });
        if (at != through.end())
            run.bursts[i].shown = at->first;
    }
    // What the shell would read next.
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    char rest[256];
    for (ssize_t got; (got = ::read(slave, rest, sizeof rest)) > 0;)
        run.left_unread.append(rest, static_cast<std::size_t>(got));
    ::close(slave);
    ::close(master);
    return run;
}

// At the start of second T (wall time), the face the terminal shows is the
// newest one that came through by then: it was drawn at the tick of
// floor(written). A face a tick behind is from T - 2.
std::optional<double> ticks_behind(LinkRun const& run, double t)
{
    std::optional<double> newest;
    for (Burst const& burst : run.bursts)
        if (burst.shown >= 0 && burst.shown <= t + 0.1)
            newest = std::max(newest.value_or(0), std::floor(burst.written));
    if (!newest)
        return std::nullopt;
    return t - *newest - 1;
}

std::string const da1_sixel = "\x1b[?63;1;2;4;6;9;15;16;22;28c";

}

class SlowLink : public testing::TestWithParam<Terminal> { };

TEST_P(SlowLink, TheFaceKeepsUpAndAKeyEndsItWithinASecond)
{
    Terminal const& terminal = GetParam();
    // The key comes in the first minute step 65 s on.
    double const key_after = 65;
    LinkRun const run = run_clock(terminal, key_after);
    ASSERT_GT(run.key_typed, 0) << "the clock ended before the key";
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);

    // From half a minute on, including the second minute's start.
    double worst = 0;
    for (double t = std::ceil(run.started + 30); t < run.key_typed; t += 1) {
        auto const behind = ticks_behind(run, t);
        ASSERT_TRUE(behind) << "nothing shown by " << t - run.started << " s";
        worst = std::max(worst, *behind);
        EXPECT_LE(*behind, 1) << "at " << t - run.started << " s";
    }
    ASSERT_GE(run.stopped_shown, 0) << "no closing line came through";
    double const key_to_prompt = run.stopped_shown - run.key_typed;
    EXPECT_LT(key_to_prompt, 1.0);
    // Behind the closing line only what is needed was queued.
    EXPECT_LT(run.stopped_shown - run.stopped_written, 0.5);
    // No answer was left for the shell to read as typed text.
    EXPECT_EQ(run.left_unread.find("\x1b[0n"), std::string::npos);

    auto const half_minute = std::find_if(
        run.bursts.begin(), run.bursts.end(), [&](Burst const& b) { return b.written >= run.started + 30; });
    std::size_t const late = half_minute == run.bursts.end() ? run.output.size() : half_minute->from;
    bool const pixels_late = run.output.find("\x1bP", late) != std::string::npos
        || run.output.find("\x1b_G", late) != std::string::npos;
    if (terminal.gives_way) {
        EXPECT_FALSE(pixels_late) << "still pixels after half a minute";
    }
    std::cout << terminal.name << ": at most " << worst << " ticks behind, key to prompt " << key_to_prompt
              << " s, " << run.output.size() << " bytes\n";
}

INSTANTIATE_TEST_SUITE_P(NineThousandSixHundredBaud, SlowLink,
    testing::Values(Terminal { "symbols", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c" },
        Terminal { "sixel", da1_sixel, true, true },
        Terminal { "kitty", "\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;OK\x1b\\\x1b[?62;c", true, true }),
    [](auto const& info) { return std::string(info.param.name); });
