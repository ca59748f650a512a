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

// A clock that moves one millisecond on every reading, so that readings taken
// one after another fall on both sides of a boundary.
class CreepingClock final : public forms::Clock {
public:
    void set(QDateTime next) { m_next = std::move(next); }
    QDateTime now() const override
    {
        const QDateTime reading = m_next;
        m_next = m_next.addMSecs(1);
        return reading;
    }

private:
    mutable QDateTime m_next;
};

// What readclock guards against: minute, second and hour read one after
// another a millisecond before eight o'clock make 8:59:00, an hour ahead.
TEST(ReadClock, SeparateReadingsAcrossABoundaryAreAnHourOff)
{
    CreepingClock clock;
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(7, 59, 59, 999), Qt::LocalTime));
    const int minute = clock.now().time().minute();
    const int second = clock.now().time().second();
    const int hour = clock.now().time().hour();
    EXPECT_EQ(QTime(hour, minute, second), QTime(8, 59, 0));
}

TEST(ReadClock, TakesTheTimeRowFromOneReading)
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
        CreepingClock clock;
        forms::FakeSetter setter;
        forms::Runtime runtime(clock, setter);
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {});
        frmclock form(runtime);
        form.timelive = true;
        clock.set(QDateTime(QDate(2026, 3, 1), c.before, Qt::LocalTime));
        form.Timer1_Timer();
        const QString time = c.before.toString();
        EXPECT_EQ(form.curhr, c.hour) << time;
        EXPECT_EQ(form.curmin, c.minute) << time;
        EXPECT_EQ(form.cursec, c.second) << time;
        EXPECT_EQ(form.txthrt.text(), frmclock::hourtext(c.hour)) << time;
        EXPECT_EQ(form.txtmint.text(), QString::number(c.minute)) << time;
        EXPECT_EQ(form.txtsect.text(), QString::number(c.second)) << time;
        EXPECT_EQ(form.txtampmt.text(), c.hour < 12 ? "AM" : "PM") << time;
    }
}

}
