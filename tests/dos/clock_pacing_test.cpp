// Long runs on the fake clock: ticks keep to the real seconds, and the hands
// stay on their marks however long the clock runs.

#include "clock_run.h"

#include <gtest/gtest.h>

using namespace clocktest;

namespace {

// The second hand's mark, or -1 when the picture shows none or several.
int second_hand(Surface const& s)
{
    auto const marks = inked_marks(s, 175, 195);
    return marks.size() == 1 ? *marks.begin() : -1;
}

struct PacingCase {
    TimeOfDay start;
    Clock::Duration into_hundredth;
    Clock::Duration present_cost; // how long showing a new second takes
};

void PrintTo(PacingCase const& c, std::ostream* out)
{
    *out << "start " << c.start.hour << ":" << c.start.minute << ":" << c.start.second << "."
         << c.start.hundredths << " + "
         << std::chrono::duration_cast<std::chrono::milliseconds>(c.into_hundredth).count()
         << " ms, showing takes "
         << std::chrono::duration_cast<std::chrono::milliseconds>(c.present_cost).count() << " ms";
}

class Pacing : public testing::TestWithParam<PacingCase> { };

// Each displayed second begins within 10 ms after the real one, over three
// hours, whatever the start's fraction of a second and however slow the
// display is.
TEST_P(Pacing, EachDisplayedSecondBeginsWithTheRealOne)
{
    auto const& c = GetParam();
    ClockRun run(c.start, c.into_hundredth);
    run.screen.keep_frames = false;
    int shown = -1;
    long changes = 0;
    run.screen.on_present = [&](Surface const& s) {
        int const now_shown = second_hand(s);
        // Start-up shows the blank screen and then the face before the
        // first tick draws a hand; from then on one second hand is shown.
        if (now_shown == -1) {
            ASSERT_EQ(shown, -1) << "a second hand went missing after change " << changes;
            return;
        }
        if (now_shown != shown) {
            auto const real = run.clock.time_of_day();
            if (shown != -1) { // the first tick shows the second it was started in
                ASSERT_EQ(now_shown, real.second) << "change " << changes;
                ASSERT_EQ(real.hundredths, 0) << "change " << changes;
            }
            shown = now_shown;
            ++changes;
            run.clock.advance(c.present_cost);
        }
    };
    long const ticks = 3 * 3600;
    run.run(ticks);
    EXPECT_EQ(changes, ticks);
    // The last look for a key came exactly on its whole second: no drift.
    EXPECT_EQ(run.clock.elapsed(), run.key_time(ticks));
}

INSTANTIATE_TEST_SUITE_P(Clock, Pacing,
    testing::Values(PacingCase { { 10, 0, 0, 37 }, 3ms, 0ms }, PacingCase { { 23, 58, 59, 99 }, 9ms, 0ms },
        PacingCase { { 7, 30, 12, 0 }, 0ms, 0ms }, PacingCase { { 14, 5, 30, 50 }, 4ms, 45ms }));

// After a month of ticks the minute and hour hands stand on the marks that
// the counted time puts them on, as they did at the start.
TEST(Clock, HandsStayOnTheirMarksForAMonth)
{
    TimeOfDay const start { 3, 17, 41, 0 };
    ClockRun run(start);
    run.screen.keep_frames = false;
    long const ticks = 31L * 24 * 3600 + 2 * 3600 + 7 * 60 + 5;
    auto const last_tick = run.key_time(ticks - 1);
    std::optional<Surface> last;
    run.screen.on_present = [&](Surface const& s) {
        if (run.clock.elapsed() >= last_tick)
            last = s;
    };
    run.run(ticks);
    ASSERT_TRUE(last);
    // The last tick showed 3:17:41 + 31 days 2:07:04 = 5:24:45.
    EXPECT_EQ(hands_of(*last), expected_hands(45, 24, 5 * 5 + 2));
}

}
