// The numbers behind the display: field texts, hand angles, the dial centre,
// and reading the clock once per tick.

#include "fixture.h"

#include <gtest/gtest.h>

namespace {

using clocktest::at;

constexpr double step = 3.1415926535 / 30; // one minute mark

TEST(FieldText, HourOnTheTwelveHourClock)
{
    const struct {
        int hour;
        const char* text;
    } cases[] = { { 0, "12" }, { 1, "1" }, { 11, "11" }, { 12, "12" }, { 13, "1" }, { 23, "11" } };
    for (const auto& c : cases)
        EXPECT_EQ(frmclock::hourtext(c.hour), c.text) << "hour " << c.hour;
}

TEST(FieldText, MinuteAndSecondWithoutLeadingZero)
{
    EXPECT_EQ(frmclock::numbertext(0), "0");
    EXPECT_EQ(frmclock::numbertext(5), "5");
    EXPECT_EQ(frmclock::numbertext(59), "59");
}

TEST(DialCentre, HalfTheHeightRoundedHalfToEven)
{
    EXPECT_EQ(frmclock::wholecentre(9.0), 4);
    EXPECT_EQ(frmclock::wholecentre(11.0), 6);
    EXPECT_EQ(frmclock::wholecentre(10.3), 5);
}

class HandAngles : public clocktest::ClockWindowTest { };

TEST_F(HandAngles, HourHandStepsEveryTwelveMinutes)
{
    start(at(0, 0, 0));
    const struct {
        int hour, minute;
        double marks; // hrang in minute marks
    } cases[] = {
        { 0, 0, 0 },
        { 3, 0, 15 },
        { 3, 11, 15 },
        { 3, 12, 16 },
        { 11, 59, 59 },
        { 12, 0, 60 },
        { 15, 0, 75 },
        { 23, 59, 119 },
    };
    for (const auto& c : cases) {
        tick(at(c.hour, c.minute, 0));
        EXPECT_DOUBLE_EQ(form().hrang, c.marks * step) << c.hour << ":" << c.minute;
    }
}

TEST_F(HandAngles, SecondAndMinuteHandsOneMarkEach)
{
    start(at(0, 0, 0));
    tick(at(10, 42, 17));
    EXPECT_DOUBLE_EQ(form().secang, 17 * step);
    EXPECT_DOUBLE_EQ(form().minang, 42 * step);
    EXPECT_EQ(form().curhr, 10);
    EXPECT_EQ(form().curmin, 42);
    EXPECT_EQ(form().cursec, 17);
}

class ReadClock : public clocktest::CreepingClockTest { };

// Minute, second and hour read one after another a millisecond before eight
// o'clock would make 8:59:00, an hour ahead: readclock reads the clock once.
TEST_F(ReadClock, ReadsTheClockOnceAcrossAnHourBoundary)
{
    start(at(7, 0, 0));
    const int before = clock.readings();
    clock.set(at(7, 59, 59, 999));
    form().readclock();
    EXPECT_EQ(clock.readings() - before, 1);
    EXPECT_EQ(QTime(form().curhr, form().curmin, form().cursec), QTime(7, 59, 59));
    EXPECT_EQ(form().lastreading(), at(7, 59, 59, 999));
}

TEST_F(ReadClock, TakesTheTimeRowFromOneReading)
{
    // A millisecond before a boundary: separate readings for minute, second,
    // hour and AM/PM would mix two times (7:59 with second 0, 8:59, 11 PM).
    const struct {
        QTime before;
        int hour, minute, second;
    } cases[] = {
        { QTime(7, 59, 59, 999), 7, 59, 59 },
        { QTime(11, 59, 59, 999), 11, 59, 59 },
        { QTime(23, 59, 59, 999), 23, 59, 59 },
        { QTime(8, 14, 59, 999), 8, 14, 59 },
    };
    for (const auto& c : cases) {
        start(at(0, 0, 0));
        form().timelive = true;
        tick(QDateTime(QDate(2026, 3, 1), c.before, Qt::LocalTime));
        const QString time = c.before.toString();
        EXPECT_EQ(form().curhr, c.hour) << time;
        EXPECT_EQ(form().curmin, c.minute) << time;
        EXPECT_EQ(form().cursec, c.second) << time;
        EXPECT_EQ(form().txthrt.text(), frmclock::hourtext(c.hour)) << time;
        EXPECT_EQ(form().txtmint.text(), QString::number(c.minute)) << time;
        EXPECT_EQ(form().txtsect.text(), QString::number(c.second)) << time;
        EXPECT_EQ(form().txtampmt.text(), c.hour < 12 ? "AM" : "PM") << time;
    }
}

}
