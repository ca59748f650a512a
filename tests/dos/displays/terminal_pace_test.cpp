#include "terminal_pace.h"

#include <gtest/gtest.h>

using namespace graphics::displays;
using namespace std::chrono_literals;

namespace {

TerminalPace::Time const start {};

// The first request, answered after `latency`: the terminal answers.
TerminalPace answering(std::chrono::milliseconds latency = 5ms)
{
    TerminalPace pace;
    pace.sent(TerminalPace::request.size(), start);
    pace.answered(start + latency);
    return pace;
}

}

TEST(TerminalPace, AFrameWaitsForTheAnswerToTheOneBefore)
{
    TerminalPace pace;
    EXPECT_TRUE(pace.first());
    EXPECT_TRUE(pace.ready(start));
    pace.sent(4, start);
    // Not known yet whether the terminal answers: frames go as they come,
    // without asking again.
    EXPECT_TRUE(pace.ready(start + 10ms));
    EXPECT_FALSE(pace.asking());
    pace.answered(start + 20ms);
    EXPECT_TRUE(pace.answering());
    EXPECT_TRUE(pace.asking());

    pace.sent(2000, start + 1s);
    EXPECT_TRUE(pace.waiting());
    EXPECT_FALSE(pace.ready(start + 1500ms));
    EXPECT_FALSE(pace.ready(start + 3s));
    pace.answered(start + 3100ms);
    EXPECT_TRUE(pace.ready(start + 3100ms));
}

// A terminal that does not answer never holds a frame back for long.
TEST(TerminalPace, ATerminalThatDoesNotAnswerIsGivenUpOn)
{
    {
        TerminalPace pace; // silent from the start
        pace.sent(4, start);
        EXPECT_TRUE(pace.ready(start + 1s));
        EXPECT_TRUE(pace.waiting());
        EXPECT_TRUE(pace.ready(start + TerminalPace::first_answer_time_out + 1ms));
        EXPECT_FALSE(pace.waiting());
        EXPECT_FALSE(pace.asking());
    }
    {
        TerminalPace pace = answering(); // answers once, then no more
        pace.sent(500, start + 1s);
        EXPECT_FALSE(pace.ready(start + 2s));
        auto const given_up = start + 1s + pace.time_out() + 1ms;
        EXPECT_TRUE(pace.ready(given_up));
        EXPECT_FALSE(pace.asking());
        EXPECT_TRUE(pace.ready(given_up + 1s));
        // An answer after all is still told from keys, and the terminal is
        // waited for again.
        EXPECT_TRUE(pace.expecting());
        pace.answered(given_up + 2s);
        EXPECT_FALSE(pace.expecting());
        EXPECT_TRUE(pace.asking());
    }
}

TEST(TerminalPace, TheRateAndWhetherFramesFitTheLink)
{
    struct Case {
        char const* name;
        std::chrono::milliseconds latency; // the first request's round trip
        std::size_t bytes; // of each frame
        std::chrono::milliseconds trip; // each frame's round trip
        double rate; // about
        bool too_slow;
    };
    for (auto const& [name, latency, bytes, trip, rate, too_slow] : {
             Case { "9600 baud", 5ms, 2000, 2090ms, 960, true },
             Case { "local", 1ms, 12000, 3ms, 2.4e6, false }, // 5 ms at the least
             // A long way but a wide one: the latency is no reason for
             // smaller frames.
             Case { "far", 600ms, 2000, 610ms, 2e5, false },
             Case { "small frames at 9600 baud", 5ms, 400, 420ms, 960, false },
         }) {
        TerminalPace pace = answering(latency);
        auto t = start + 1s;
        for (int frame = 0; frame < 3; ++frame) {
            pace.sent(bytes, t);
            pace.answered(t + trip);
            t += trip + 1s;
        }
        EXPECT_NEAR(pace.bytes_per_second(), rate, rate * 0.1) << name;
        EXPECT_EQ(pace.frames_too_slow(), too_slow) << name;
    }
}

// One stall of a fast link is not taken for a slow link.
TEST(TerminalPace, OneSlowRoundTripIsNoSlowLink)
{
    TerminalPace pace = answering();
    auto t = start + 1s;
    for (auto const trip : { 20ms, 20ms, 900ms, 20ms, 900ms }) {
        pace.sent(2000, t);
        pace.answered(t + trip);
        t += trip + 1s;
        EXPECT_FALSE(pace.frames_too_slow());
    }
}

// Bytes written without a request come through before the next one's answer.
TEST(TerminalPace, WhatWasWrittenUnaskedIsWaitedForToo)
{
    TerminalPace pace = answering();
    pace.sent(400, start + 1s);
    auto const alone = pace.time_out();
    pace.answered(start + 1500ms);
    pace.wrote(20000);
    pace.sent(400, start + 2s);
    EXPECT_GT(pace.time_out(), alone + 40s);
}

// Frames of different sizes over one slow link: the quicker round trip of a
// smaller frame is its bytes going through, not latency.
TEST(TerminalPace, FramesOfManySizesTellTheSameRate)
{
    TerminalPace pace = answering();
    auto t = start + 1s;
    for (std::size_t const bytes : { 464, 900, 900 }) {
        auto const trip = std::chrono::milliseconds(5 + bytes * 1000 / 960);
        pace.sent(bytes, t);
        pace.answered(t + trip);
        t += 1s;
    }
    EXPECT_NEAR(pace.bytes_per_second(), 960, 20);
    EXPECT_TRUE(pace.frames_too_slow());
}
