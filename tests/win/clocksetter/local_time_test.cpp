#include "forms/clocksetter/local_time.h"

#include "time_zone_guard.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using forms::ClockOutcome;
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
        ASSERT_TRUE(std::holds_alternative<ClockOutcome>(result));
        const QString reason = std::get<ClockOutcome>(result).reason;
        EXPECT_TRUE(reason.contains(c.time.toString("HH:mm:ss"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.date.toString(Qt::ISODate))) << reason.toStdString();
        EXPECT_EQ(std::get<ClockOutcome>(result).kind, ClockOutcome::Kind::Refused);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<UtcInstant>(result))
        << std::get<ClockOutcome>(result).reason.toStdString();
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

// A row of local fields edited from a reading that carries its offset.
struct RowCase {
    const char* zone;
    QDate date;
    QTime row;
    QTime shown; // the reading the row was edited from, that day
    int shownOffsetMinutes;
    const char* expectedUtc; // nullptr: refused
    const char* said; // in the refusal, or in the note ("" for no note)
};

std::ostream& operator<<(std::ostream& out, const RowCase& c)
{
    return out << c.zone << ' ' << c.date.toString(Qt::ISODate).toStdString() << ' '
               << c.row.toString(Qt::ISODate).toStdString() << " from "
               << c.shown.toString(Qt::ISODate).toStdString() << ' ' << c.shownOffsetMinutes;
}

class RowToUtc : public testing::TestWithParam<RowCase> { };

TEST_P(RowToUtc, GivesTheInstantTheRowStandsFor)
{
    const RowCase& c = GetParam();
    clocksetter_test::TimeZoneGuard zone(c.zone);
    const QDateTime shown(c.date, c.shown, Qt::OffsetFromUTC, c.shownOffsetMinutes * 60);

    const auto result = forms::instantOfRow(c.date, c.row, shown);

    if (!c.expectedUtc) {
        ASSERT_TRUE(std::holds_alternative<ClockOutcome>(result));
        const ClockOutcome& refusal = std::get<ClockOutcome>(result);
        EXPECT_EQ(refusal.kind, ClockOutcome::Kind::Refused);
        EXPECT_TRUE(refusal.reason.contains(c.said)) << refusal.reason.toStdString();
        return;
    }
    ASSERT_TRUE(std::holds_alternative<forms::RowInstant>(result))
        << std::get<ClockOutcome>(result).reason.toStdString();
    const forms::RowInstant& row = std::get<forms::RowInstant>(result);
    EXPECT_EQ(row.instant.seconds, QDateTime::fromString(c.expectedUtc, Qt::ISODate).toSecsSinceEpoch())
        << "got "
        << QDateTime::fromSecsSinceEpoch(row.instant.seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
    if (*c.said)
        EXPECT_TRUE(row.note.contains(c.said)) << row.note.toStdString();
    else
        EXPECT_TRUE(row.note.isEmpty()) << row.note.toStdString();
}

// New York leaves daylight saving time at 06:00 UTC on 2026-11-01 (01:00 to
// 01:59:59 twice), Berlin at 01:00 UTC on 2026-10-25 (02:00 to 02:59:59 twice).
INSTANTIATE_TEST_SUITE_P(Rows, RowToUtc,
    testing::Values(
        // Read at 01:10 EST, the hour stepped up: 02:10:05 EST.
        RowCase { "America/New_York", QDate(2026, 11, 1), QTime(2, 10, 5), QTime(1, 10, 0), -300,
            "2026-11-01T07:10:05Z", "" },
        // Stepped down to 12:10:04 AM, which only EDT has.
        RowCase { "America/New_York", QDate(2026, 11, 1), QTime(0, 10, 4), QTime(1, 10, 4), -300,
            "2026-11-01T04:10:04Z", "" },
        // Selected at 01:59:53 EDT and applied after the change: that very instant.
        RowCase { "America/New_York", QDate(2026, 11, 1), QTime(1, 59, 53), QTime(1, 59, 53), -240,
            "2026-11-01T05:59:53Z", "" },
        // Moved into the repeated hour: the reading's own offset, and a note.
        RowCase { "America/New_York", QDate(2026, 11, 1), QTime(1, 30, 0), QTime(2, 30, 0), -300,
            "2026-11-01T06:30:00Z", "UTC-05:00" },
        RowCase { "America/New_York", QDate(2026, 11, 1), QTime(1, 30, 0), QTime(0, 45, 0), -240,
            "2026-11-01T05:30:00Z", "UTC-04:00" },
        RowCase { "Europe/Berlin", QDate(2026, 10, 25), QTime(2, 10, 5), QTime(2, 10, 0), 60,
            "2026-10-25T01:10:05Z", "UTC+01:00" },
        RowCase { "Europe/Berlin", QDate(2026, 10, 25), QTime(2, 59, 53), QTime(2, 59, 53), 120,
            "2026-10-25T00:59:53Z", "" },
        RowCase { "Europe/Berlin", QDate(2026, 10, 25), QTime(1, 10, 4), QTime(2, 10, 4), 60,
            "2026-10-24T23:10:04Z", "" },
        // Spring gaps are refused, naming the gap.
        RowCase { "Europe/Berlin", QDate(2026, 3, 29), QTime(2, 30, 0), QTime(1, 59, 50), 60, nullptr,
            "the clocks jump over it from 02:00:00 to 03:00:00" },
        RowCase { "America/New_York", QDate(2026, 3, 8), QTime(2, 0, 0), QTime(1, 0, 0), -300, nullptr,
            "from 02:00:00 to 03:00:00" },
        RowCase { "Australia/Lord_Howe", QDate(2026, 10, 4), QTime(2, 15, 0), QTime(1, 0, 0), 630, nullptr,
            "from 02:00:00 to 02:30:00" },
        // Read at 12:00:07 CEST, the zone now UTC: refused, not moved by two hours.
        RowCase { "UTC", QDate(2026, 6, 15), QTime(12, 0, 7), QTime(12, 0, 7), 120, nullptr,
            "The time zone changed" }));

TEST(ClockMove, IsTheRowsInstantLessTheReadingAtTheRequest)
{
    clocksetter_test::TimeZoneGuard zone("America/New_York");
    const QDate day(2026, 11, 1);
    // Selected at 01:59:53 EDT, applied eleven seconds later at 01:00:04 EST.
    const QDateTime shown(day, QTime(1, 59, 53), Qt::OffsetFromUTC, -4 * 3600);
    const QDateTime asked(day, QTime(1, 0, 4), Qt::OffsetFromUTC, -5 * 3600);

    const auto move = forms::clockMoveOf({ QDateTime(day, QTime(1, 59, 53)), asked, shown });

    ASSERT_TRUE(std::holds_alternative<forms::ClockMove>(move));
    EXPECT_EQ(std::get<forms::ClockMove>(move).microseconds, -11'000'000);
}

TEST(LocalToUtcExtras, KeepsMillisecondsAndRefusesAnInvalidTime)
{
    clocksetter_test::TimeZoneGuard zone("Europe/Berlin");

    const auto withMs = utcInstantOf(QDate(2026, 6, 15), QTime(12, 0, 0, 250));
    ASSERT_TRUE(std::holds_alternative<UtcInstant>(withMs));
    EXPECT_EQ(std::get<UtcInstant>(withMs).microseconds(),
        QDateTime::fromString("2026-06-15T10:00:00Z", Qt::ISODate).toSecsSinceEpoch() * 1'000'000 + 250'000);

    EXPECT_TRUE(std::holds_alternative<ClockOutcome>(utcInstantOf(QDate(2026, 6, 15), QTime())));
}

}
