#include "forms/clocksetter/system_clock.h"

#include "time_zone_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The wall-clock fields of a reading taken as if they were UTC, in ms.
qint64 fieldsAsUtcMs(const QDateTime& reading)
{
    return QDateTime(reading.date(), reading.time(), Qt::UTC).toMSecsSinceEpoch();
}

TEST(SystemClock, ReadsTheTimeToTheMillisecondWithItsOffset)
{
    clocksetter_test::TimeZoneGuard zone("Asia/Kolkata");
    forms::SystemClock clock;

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QDateTime reading = clock.now();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // The offset makes the reading one instant, whatever Qt thinks of TZ.
    EXPECT_EQ(reading.timeSpec(), Qt::OffsetFromUTC);
    EXPECT_EQ(reading.offsetFromUtc(), (5 * 60 + 30) * 60);
    // A reading cut to whole seconds would fall before `before`.
    EXPECT_GE(reading.toMSecsSinceEpoch(), before);
    EXPECT_LE(reading.toMSecsSinceEpoch(), after);
    EXPECT_EQ(fieldsAsUtcMs(reading) - reading.toMSecsSinceEpoch(), (5 * 60 + 30) * 60 * 1000);
}

TEST(SystemClock, FollowsAChangeOfTimeZoneWithoutARestart)
{
    clocksetter_test::TimeZoneGuard zone("UTC");
    forms::SystemClock clock;
    const qint64 inUtc = fieldsAsUtcMs(clock.now());

    // Set TZ without calling tzset(): the reader must notice by itself.
    setenv("TZ", "Asia/Kolkata", 1);
    const qint64 inKolkata = fieldsAsUtcMs(clock.now());
    setenv("TZ", "America/St_Johns", 1);
    const qint64 inStJohns = fieldsAsUtcMs(clock.now());

    constexpr qint64 slackMs = 5000;
    EXPECT_NEAR(inKolkata - inUtc, (5 * 60 + 30) * 60 * 1000, slackMs);
    // St John's is 3:30 behind in winter and 2:30 in summer.
    const qint64 stJohnsOffset = inStJohns - inUtc;
    EXPECT_TRUE(std::abs(stJohnsOffset + (3 * 60 + 30) * 60 * 1000) < slackMs
        || std::abs(stJohnsOffset + (2 * 60 + 30) * 60 * 1000) < slackMs)
        << stJohnsOffset;
}

// The timers' time of day is the reading's, in the zone the last reading
// found: a zone changed since is taken up at the next reading.
TEST(SystemClock, TimeOfDayIsInTheZoneOfTheLastReading)
{
    clocksetter_test::TimeZoneGuard zone("UTC");
    forms::SystemClock clock;
    const auto apart = [](QTime a, QTime b) {
        const int ms = std::abs(a.msecsTo(b));
        return std::min(ms, 24 * 3600 * 1000 - ms); // across midnight
    };
    constexpr int slackMs = 5000;
    EXPECT_LT(apart(clock.now().time(), clock.timeOfDay()), slackMs);

    setenv("TZ", "Asia/Kolkata", 1);
    const QTime inKolkata = clock.now().time();
    EXPECT_LT(apart(inKolkata, clock.timeOfDay()), slackMs);
    EXPECT_GT(apart(inKolkata, QDateTime::currentDateTimeUtc().time()), 5 * 3600 * 1000 - slackMs);
}

}
