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
        EXPECT_TRUE(pace.expecting(given_up + 2s));
        pace.answered(given_up + 2s);
        EXPECT_FALSE(pace.expecting(given_up + 2s));
        EXPECT_TRUE(pace.asking());
    }
}

// Answers a terminal is given up on are told from keys for a while only:
// after that every key is a key again. Those the terminal's driver threw
// away (Ctrl+Z) are not waited for at all, and the terminal is still asked.
TEST(TerminalPace, LostAnswersAreAwaitedOnlyForAWhile)
{
    {
        TerminalPace pace = answering();
        pace.sent(500, start + 1s);
        auto const given_up = start + 1s + pace.time_out() + 1ms;
        EXPECT_TRUE(pace.ready(given_up));
        EXPECT_TRUE(pace.expecting(given_up + TerminalPace::lost_answers_awaited));
        EXPECT_FALSE(pace.expecting(given_up + TerminalPace::lost_answers_awaited + 1ms));
    }
    {
        TerminalPace pace = answering();
        pace.sent(500, start + 1s);
        pace.forget_due();
        EXPECT_FALSE(pace.expecting(start + 2s));
        // The next frame goes at once, and is asked after as ever.
        EXPECT_TRUE(pace.ready(start + 2s));
        EXPECT_TRUE(pace.asking());
        pace.sent(500, start + 2s);
        EXPECT_TRUE(pace.expecting(start + 2s));
        EXPECT_FALSE(pace.ready(start + 2100ms));
    }
}

// Whether the answers due would have come by now, at the pace measured:
// a stop that threw the terminal's input away need not wait for them.
TEST(TerminalPace, AnswersCameByWhenTheirRoundTripsArePast)
{
    TerminalPace pace = answering(5ms); // a small request: the latency
    EXPECT_FALSE(pace.answers_came_by(start + 1s)); // nothing due
    pace.sent(20000, start + 1s);
    EXPECT_FALSE(pace.answers_came_by(start + 2s)); // the rate not known yet
    pace.answered(start + 1s + 25ms); // 20 KB in 20 ms beyond the latency: 1 MB/s
    pace.sent(2000, start + 3s); // a round trip of 7 ms
    EXPECT_FALSE(pace.answers_came_by(start + 3s + 100ms));
    EXPECT_TRUE(pace.answers_came_by(start + 3s + 130ms));
    // A terminal given up on is not known to answer at all.
    EXPECT_TRUE(pace.ready(start + 3s + pace.time_out() + 1ms));
    pace.sent(2000, start + 10s);
    EXPECT_FALSE(pace.answers_came_by(start + 20s));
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

TEST(TerminalPace, AFrameIsCutOnlyBeforeASequenceOutsideAString)
{
    struct Case {
        char const* name;
        std::string_view text;
        std::size_t most;
        std::size_t cut;
    };
    Case const cases[] = {
        { "short enough: whole", "\x1b[1;1Hab", 20, 8 },
        { "before the last move within", "\x1b[1;1Habc\x1b[2;1Hdef\x1b[3;1Hg", 20, 18 },
        { "at exactly the most", "\x1b[1;1Habc\x1b[2;1Hdef", 9, 9 },
        { "none within: the first after", "\x1b[1;1Habcdef\x1b[38;5;9mx", 4, 12 },
        { "not inside a character", "\x1b[1;1H\xe2\x96\x80\xe2\x96\x80\x1b[2;1H\xe2\x96\x84", 8, 12 },
        { "not inside a picture", "\x1b[1;1H\x1bP0;1;0q#0;2;0;0;0\x1b[5n~~\x1b\\\x1b[2;1Hx", 10, 6 },
        { "after a picture", "\x1bP0;1;0q~~~~\x1b\\\x1b[2;1Hx", 4, 14 },
        { "not inside a kitty chunk", "\x1b_Ga=T,m=1;QUJD\x1b\\\x1b_Gm=0;RA\x1b\\", 5, 17 },
        { "a title ended by BEL", "\x1b]0;a\x1b[b\a\x1b[1;1H", 3, 9 },
        { "no place at all: whole", "abcdefgh", 4, 8 },
        { "an unended picture: whole", "\x1b[1;1H\x1bPq~~~~~~", 3, 6 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(TerminalPace::cut(c.text, c.most), c.cut) << c.name;
}

TEST(TerminalPace, PiecesOnlyWhereTheRateIsKnownAndTheTerminalAnswers)
{
    TerminalPace pace = answering();
    EXPECT_EQ(pace.piece_bytes(), 0u); // no rate yet
    // Frames of 1000 bytes taking a second each: 250 bytes a quarter second,
    // but never below what measures the rate.
    for (int i = 1; i <= 2; ++i) {
        pace.sent(1000, start + std::chrono::seconds(2 * i));
        pace.answered(start + std::chrono::seconds(2 * i + 1));
    }
    EXPECT_GE(pace.piece_bytes(), 256u);
    EXPECT_LE(pace.piece_bytes(), 300u);
    // A fast link: the whole of a large frame in a quarter second.
    TerminalPace fast = answering();
    for (int i = 1; i <= 2; ++i) {
        fast.sent(100000, start + std::chrono::seconds(i));
        fast.answered(start + std::chrono::seconds(i) + 10ms);
    }
    EXPECT_GT(fast.piece_bytes(), 1000000u);
    // Given up on: frames go whole.
    pace.sent(1000, start + 10s);
    EXPECT_TRUE(pace.ready(start + 60s));
    EXPECT_EQ(pace.piece_bytes(), 0u);
}

// An answer may be read later only where the link was measured to carry
// what it follows in a moment; read later, it tells nothing of the rate,
// and now and then one is timed all the same.
TEST(TerminalPace, AnAnswerIsReadLaterOnlyOverAFastLinkAndThenNotTimed)
{
    struct Case {
        char const* name;
        std::size_t measured_bytes; // each of two frames timed first
        std::chrono::milliseconds trip; // of each
        std::size_t next_bytes; // the frame whose answer is due
        bool later;
    };
    for (auto const& [name, measured_bytes, trip, next_bytes, later] : {
             Case { "rate not known", 100, 10ms, 1500, false },
             Case { "local", 20000, 6ms, 1500, true },
             Case { "local, a large frame", 20000, 6ms, 20'000'000, false },
             Case { "9600 baud", 2000, 2090ms, 1500, false },
         }) {
        TerminalPace pace = answering(1ms);
        auto t = start + 1s;
        for (int frame = 0; frame < 2; ++frame) {
            pace.sent(measured_bytes, t);
            pace.answered(t + trip);
            t += 1s;
        }
        EXPECT_FALSE(pace.may_read_later()) << name << ": nothing is due";
        pace.sent(next_bytes, t);
        EXPECT_EQ(pace.may_read_later(), later) << name;
    }

    // Over a fast link, answers read late: the rate stays as measured and
    // no frame is taken for too slow, until one is timed again.
    TerminalPace pace = answering(1ms);
    auto t = start + 1s;
    for (int frame = 0; frame < 2; ++frame) {
        pace.sent(20000, t);
        pace.answered(t + 6ms);
        t += 1s;
    }
    double const rate = pace.bytes_per_second();
    int read_later = 0;
    for (int frame = 0; frame < 40; ++frame, t += 1s) {
        pace.sent(1500, t);
        if (!pace.may_read_later()) {
            pace.answered(t + 6ms);
            EXPECT_GE(read_later, 10) << "timed too often";
            read_later = 0;
            continue;
        }
        ++read_later;
        EXPECT_LT(read_later, 16) << "never timed";
        pace.unwatched();
        pace.answered(t + 990ms); // read with the next frame
        EXPECT_DOUBLE_EQ(pace.bytes_per_second(), rate);
        EXPECT_FALSE(pace.frames_too_slow());
    }
    // Looked at, and nothing had come yet: the answer is timed when it comes.
    for (bool const looked : { false, true }) {
        TerminalPace fresh = answering(1ms);
        fresh.sent(20000, start + 1s);
        fresh.unwatched();
        if (looked)
            fresh.looked();
        fresh.answered(start + 1101ms);
        EXPECT_NEAR(fresh.bytes_per_second(), looked ? 200000 : 0, 2000) << looked;
    }
}
