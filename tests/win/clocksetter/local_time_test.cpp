#include "forms/clocksetter/local_time.h"

#include "time_zone_guard.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using forms::ClockRefusal;
using forms::UtcInstant;
using forms::utcInstantOf;

struct Case {
    const char* zone;
    QDate date;
    QTime time;
    const char* expectedUtc; // ISO date-time in UTC, or nullptr when the time does not exist
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.zone << ' ' << c.date.toString(Qt::ISODate).toStdString() << ' '
               << c.time.toString(Qt::ISODate).toStdString();
}

class LocalToUtc : public testing::TestWithParam<Case> { };

TEST_P(LocalToUtc, GivesTheInstantOrRefusesATimeThatDoesNotExist)
{
    const Case& c = GetParam();
    clocksetter_test::TimeZoneGuard zone(c.zone);

    const auto result = utcInstantOf(c.date, c.time);

    if (!c.expectedUtc) {
        ASSERT_TRUE(std::holds_alternative<ClockRefusal>(result));
        const QString reason = std::get<ClockRefusal>(result).reason;
        EXPECT_TRUE(reason.contains(c.time.toString("HH:mm:ss"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.date.toString(Qt::ISODate))) << reason.toStdString();
        return;
    }
    ASSERT_TRUE(std::holds_alternative<UtcInstant>(result))
        << std::get<ClockRefusal>(result).reason.toStdString();
    const UtcInstant instant = std::get<UtcInstant>(result);
    const QDateTime expected = QDateTime::fromString(c.expectedUtc, Qt::ISODate);
    ASSERT_TRUE(expected.isValid());
    EXPECT_EQ(instant.seconds, expected.toSecsSinceEpoch())
        << "got "
        << QDateTime::fromSecsSinceEpoch(instant.seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalToUtc,
    testing::Values(Case { "UTC", QDate(2026, 6, 15), QTime(0, 0, 0), "2026-06-15T00:00:00Z" },
        // An ordinary summer and winter day, the latter crossing back a date.
        Case { "Europe/Berlin", QDate(2026, 6, 15), QTime(19, 5, 9), "2026-06-15T17:05:09Z" },
        Case { "Europe/Berlin", QDate(2026, 1, 15), QTime(0, 30, 0), "2026-01-14T23:30:00Z" },
        // Spring forward: 02:00 to 02:59:59 never happen.
        Case { "Europe/Berlin", QDate(2026, 3, 29), QTime(1, 59, 59), "2026-03-29T00:59:59Z" },
        Case { "Europe/Berlin", QDate(2026, 3, 29), QTime(2, 0, 0), nullptr },
        Case { "Europe/Berlin", QDate(2026, 3, 29), QTime(2, 30, 0), nullptr },
        Case { "Europe/Berlin", QDate(2026, 3, 29), QTime(3, 0, 0), "2026-03-29T01:00:00Z" },
        // Fall back: 02:00 to 02:59:59 happen twice; the first time counts.
        Case { "Europe/Berlin", QDate(2026, 10, 25), QTime(1, 59, 59), "2026-10-24T23:59:59Z" },
        Case { "Europe/Berlin", QDate(2026, 10, 25), QTime(2, 0, 0), "2026-10-25T00:00:00Z" },
        Case { "Europe/Berlin", QDate(2026, 10, 25), QTime(2, 30, 0), "2026-10-25T00:30:00Z" },
        Case { "Europe/Berlin", QDate(2026, 10, 25), QTime(3, 0, 0), "2026-10-25T02:00:00Z" },
        Case { "America/New_York", QDate(2026, 3, 8), QTime(2, 30, 0), nullptr },
        Case { "America/New_York", QDate(2026, 11, 1), QTime(1, 30, 0), "2026-11-01T05:30:00Z" },
        // Half-hour daylight saving time.
        Case { "Australia/Lord_Howe", QDate(2026, 10, 4), QTime(2, 15, 0), nullptr },
        Case { "Australia/Lord_Howe", QDate(2026, 4, 5), QTime(1, 45, 0), "2026-04-04T14:45:00Z" },
        // An hour repeated by a change of standard time, not of daylight saving time.
        Case { "Europe/Moscow", QDate(2014, 10, 26), QTime(1, 30, 0), "2014-10-25T21:30:00Z" },
        // A whole day left out when the zone crossed the date line.
        Case { "Pacific/Apia", QDate(2011, 12, 30), QTime(12, 0, 0), nullptr }));

TEST(LocalToUtcExtras, KeepsMillisecondsAndRefusesAnInvalidTime)
{
    clocksetter_test::TimeZoneGuard zone("Europe/Berlin");

    const auto withMs = utcInstantOf(QDate(2026, 6, 15), QTime(12, 0, 0, 250));
    ASSERT_TRUE(std::holds_alternative<UtcInstant>(withMs));
    EXPECT_EQ(std::get<UtcInstant>(withMs).microseconds(),
        QDateTime::fromString("2026-06-15T10:00:00Z", Qt::ISODate).toSecsSinceEpoch() * 1'000'000 + 250'000);

    EXPECT_TRUE(std::holds_alternative<ClockRefusal>(utcInstantOf(QDate(2026, 6, 15), QTime())));
}

}
