// The hands: where they start, how they step, what is erased, and the loop's end.

#include "clock_run.h"
#include "graphics/draw.h"

#include <gtest/gtest.h>

using namespace clocktest;

short round(float num);
int random(int n);

namespace {

struct HandsCase {
    TimeOfDay start;
    long ticks;
    int second, minute, hour; // marks shown after the ticks; -1: erased by a step
};

std::ostream& operator<<(std::ostream& out, HandsCase const& c)
{
    return out << c.start.hour << ":" << c.start.minute << ":" << c.start.second << " after " << c.ticks
               << " ticks";
}

class HandsAfterTicks : public testing::TestWithParam<HandsCase> { };

TEST_P(HandsAfterTicks, ShowTheCountedTime)
{
    auto const& c = GetParam();
    ClockRun run(c.start);
    run.run(c.ticks);
    EXPECT_EQ(hands_of(run.frame()), expected_hands(c.second, c.minute, c.hour));
}

INSTANTIATE_TEST_SUITE_P(Clock, HandsAfterTicks,
    testing::Values(
        // 3:47:20: 120°, 282°, 90° + 3 · 6°; the minute step after 40 ticks is also an hour step.
        HandsCase { { 3, 47, 20, 0 }, 1, 20, 47, 18 }, HandsCase { { 3, 47, 20, 0 }, 39, 58, 47, 18 },
        HandsCase { { 3, 47, 20, 0 }, 40, 59, -1, -1 }, HandsCase { { 3, 47, 20, 0 }, 41, 0, 48, 19 },
        // Second 59: the first tick ends with a minute step, no hour step.
        HandsCase { { 10, 9, 59, 50 }, 1, 59, -1, 50 }, HandsCase { { 10, 9, 59, 50 }, 2, 0, 10, 50 },
        // Minutes 11, 23, 35, 47, 59 at second 59: a minute step and an hour step.
        HandsCase { { 4, 11, 59, 0 }, 1, 59, -1, -1 }, HandsCase { { 4, 11, 59, 0 }, 2, 0, 12, 21 },
        HandsCase { { 4, 23, 59, 10 }, 2, 0, 24, 22 }, HandsCase { { 4, 35, 59, 20 }, 2, 0, 36, 23 },
        HandsCase { { 4, 47, 59, 30 }, 2, 0, 48, 24 }, HandsCase { { 4, 59, 59, 99 }, 2, 0, 0, 25 },
        // Full turns: the minute and hour hands come round to twelve.
        HandsCase { { 11, 59, 59, 0 }, 2, 0, 0, 0 }, HandsCase { { 23, 59, 59, 0 }, 2, 0, 0, 0 },
        HandsCase { { 0, 0, 0, 0 }, 1, 0, 0, 0 },
        // An hour later, through 60 minute steps and 5 hour steps.
        HandsCase { { 6, 30, 15, 0 }, 3601, 15, 30, 37 }));

// Hours 13 to 23 (and 12) give the same picture as the hour twelve less.
TEST(Clock, AfternoonHoursLookLikeMorningHours)
{
    for (int hour = 12; hour < 24; ++hour) {
        for (int minute : { 0, 25, 59 }) {
            ClockRun afternoon({ hour, minute, 30, 0 });
            ClockRun morning({ hour - 12, minute, 30, 0 });
            afternoon.run(1);
            morning.run(1);
            EXPECT_EQ(ink_mask(afternoon.frame()), ink_mask(morning.frame())) << hour << ":" << minute;
        }
    }
}

// A minute step erases the minute hand in black and redraws the dial circle
// in one colour, never black; the face around it stays.
TEST(Clock, MinuteStepErasesInBlackAndRedrawsTheDial)
{
    ClockRun before({ 8, 20, 58, 0 });
    before.run(1);
    ClockRun after({ 8, 20, 58, 0 });
    after.run(2);

    Surface dial(640, 480);
    graphics::draw_circle(dial, centre_x, centre_vga_y, 230, 1);
    for (auto const* run : { &before, &after }) {
        std::set<int> colours;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (dial.at(x, y))
                    colours.insert(run->frame().at(x, y));
        EXPECT_EQ(colours.size(), 1u);
        EXPECT_NE(*colours.begin(), 0);
    }

    EXPECT_EQ(hands_of(before.frame()), expected_hands(58, 20, 41));
    EXPECT_EQ(hands_of(after.frame()), expected_hands(59, -1, 41));
    // Away from the centre, the minute hand's pixels are all black again.
    Surface minute(640, 480);
    float const a = float(20 * 0.10471975511965977);
    graphics::draw_line(minute, centre_x, centre_vga_y, round(float(centre_x + 170 * std::sin(double(a)))),
        round(float(centre_vga_y - 170 * std::cos(double(a)))), 1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (minute.at(x, y) && std::hypot(x - centre_x, y - centre_vga_y) > 20) {
                EXPECT_EQ(after.frame().at(x, y), 0) << x << "," << y;
            }
}

// The first tick erases a second hand half a radian back that was never
// drawn: apart from the centre, only the three hands are added to the face.
TEST(Clock, FirstTickAddsOnlyTheThreeHands)
{
    ClockRun face({ 2, 10, 40, 0 });
    face.run(0);
    ClockRun ticked({ 2, 10, 40, 0 });
    ticked.run(1);

    Surface hands(640, 480);
    for (auto [mark, length] : { std::pair { 40, 199 }, { 10, 170 }, { 10, 130 } }) {
        float const a = float(mark * 0.10471975511965977); // as the hands start
        graphics::draw_line(hands, centre_x, centre_vga_y,
            round(float(centre_x + length * std::sin(double(a)))),
            round(float(centre_vga_y - length * std::cos(double(a)))), 1);
    }
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (std::hypot(x - centre_x, y - centre_vga_y) < 10)
                continue;
            bool const expected = face.frame().at(x, y) != 0 || hands.at(x, y) != 0;
            EXPECT_EQ(ticked.frame().at(x, y) != 0, expected) << x << "," << y;
        }
    }
}

// A key typed ahead: the face and the dial, no hand, the closing line, and
// the key left waiting for whoever reads next.
TEST(Clock, KeyTypedAheadEndsBeforeTheFirstTick)
{
    ClockRun run({ 9, 15, 0, 0 });
    auto const output = run.run(0);
    EXPECT_EQ(output, "Clock stopped.\n");
    EXPECT_TRUE(run.screen.closed);
    ASSERT_EQ(run.screen.keys.size(), 1u);
    EXPECT_EQ(run.screen.keys.front().code, 'q');
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (std::hypot(x - centre_x, y - centre_vga_y) < 190) { // the wide numerals reach in to 196
                ASSERT_EQ(run.frame().at(x, y), 0) << x << "," << y;
            }
    EXPECT_EQ(run.clock.elapsed(), Clock::Duration::zero());
}

// A key pressed during a pause ends the program only after that tick.
TEST(Clock, KeyDuringAPauseEndsAfterTheTick)
{
    ClockRun run({ 9, 15, 0, 50 });
    run.screen.press('k', 1200ms); // during the second pause
    auto const output = run.run(100);
    EXPECT_EQ(output, "Clock stopped.\n");
    EXPECT_EQ(run.clock.elapsed(), 1500ms);
    EXPECT_EQ(hands_of(run.frame()), expected_hands(1, 15, 46));
    EXPECT_EQ(run.screen.keys.front().code, 'k');
}

struct RoundCase {
    float num;
    short expected;
};

class RoundTable : public testing::TestWithParam<RoundCase> { };

TEST_P(RoundTable, HalvesGoUp) { EXPECT_EQ(round(GetParam().num), GetParam().expected) << GetParam().num; }

INSTANTIATE_TEST_SUITE_P(Clock, RoundTable,
    testing::Values(RoundCase { 2.5f, 3 }, RoundCase { 2.4999f, 2 }, RoundCase { 7.0f, 7 },
        RoundCase { -2.5f, -2 }, RoundCase { -2.6f, -3 }, RoundCase { -0.4f, 0 }, RoundCase { 438.5f, 439 },
        RoundCase { 0.0f, 0 }));

// The colours come from 1..15 (random(15) + 1): random stays in range and
// reaches every value, whatever the width of the C library's rand.
TEST(Clock, RandomSpreadsOverItsRange)
{
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        int const r = random(15);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 15);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 15u);
}

// The colours are seeded from the calendar time at start-up: the same
// second gives the same colours, another second (almost surely) others.
TEST(Clock, ColoursAreSeededFromTheCalendarTime)
{
    auto picture_seeded_at = [](std::time_t calendar) {
        ClockRun run({ 9, 15, 30, 0 });
        run.clock.set_calendar_start(calendar);
        run.run(3);
        return run.frame();
    };
    Surface const first = picture_seeded_at(1'700'000'000);
    EXPECT_EQ(picture_seeded_at(1'700'000'000), first);
    Surface const other = picture_seeded_at(1'700'000'001);
    EXPECT_EQ(ink_mask(other), ink_mask(first)); // the same lines ...
    EXPECT_NE(other, first); // ... in other colours
}

}
