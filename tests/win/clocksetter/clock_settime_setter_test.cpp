/*
 * Runs the clock_settime setter against a recording fake call and a fake clock, so each test can
 * compare the exact timespec handed over. Requests pass through answerOf, which waits for the
 * outcome. The cases cover a normal set, a clock that moved on after the request, a local time
 * skipped by daylight saving, and failures turned into reason text.
 */
#include "forms/clocksetter/clock_settime_setter.h"
#include "forms/clocksetter/fake_clock.h"

#include "answer.h"
#include "fake_clock_settime.h"
#include "time_zone_guard.h"

#include <gtest/gtest.h>

namespace {

using clocksetter_test::FakeClockSettime;

class ClockSettimeSetterTest : public testing::Test {
protected:
    // The fake keeps its calls and failure switches in static members, so they would carry over
    // into the next test without this.
    void SetUp() override { FakeClockSettime::reset(); }

    // Members are built in this order: the zone comes before the local date-times that depend on
    // it, and the clock before the setter that takes it.
    clocksetter_test::TimeZoneGuard m_zone { "Europe/Berlin" };
    forms::FakeClock m_today { QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)) };
    forms::ClockSettimeSetter m_setter { m_today, &FakeClockSettime::call };

    // `time` on the clock's date, asked at its reading now.
    forms::ClockOutcome set(QTime time)
    {
        return clocksetter_test::answerOf(m_setter, { QDateTime(m_today.now().date(), time), m_today.now() });
    }
};

TEST_F(ClockSettimeSetterTest, SetsTheRealtimeClockToTheWantedMoment)
{
    EXPECT_SET(set(QTime(19, 5, 9)));

    ASSERT_EQ(FakeClockSettime::calls.size(), 1u);
    EXPECT_EQ(FakeClockSettime::calls[0].clock, CLOCK_REALTIME);
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_sec,
        QDateTime::fromString("2026-06-15T17:05:09Z", Qt::ISODate).toSecsSinceEpoch());
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_nsec, 0);
}

// The time is worked out at the call: a request asked a while ago moves the
// clock from where it is now.
TEST_F(ClockSettimeSetterTest, MovesTheClockFromItsReadingAtTheCall)
{
    // The request asks for a move of 11:05:09 from 08:00:00. Applied at 08:00:07.250 it gives
    // 19:05:16.250, which is 17:05:16 UTC plus 250,000,000 ns.
    const forms::ClockRequest request { QDateTime(QDate(2026, 6, 15), QTime(19, 5, 9)), m_today.now() };
    m_today.advance(7'250);
    EXPECT_SET(clocksetter_test::answerOf(m_setter, request));

    ASSERT_EQ(FakeClockSettime::calls.size(), 1u);
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_sec,
        QDateTime::fromString("2026-06-15T17:05:16Z", Qt::ISODate).toSecsSinceEpoch());
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_nsec, 250'000'000);
}

TEST_F(ClockSettimeSetterTest, RefusesATimeThatDoesNotExistWithoutTryingIt)
{
    // set() takes its date from this clock, so the clock must stand on the day Berlin skips 02:00
    // to 03:00 before 02:30 is asked for.
    m_today.set(QDateTime(QDate(2026, 3, 29), QTime(8, 0, 0)));
    const auto refusal = set(QTime(2, 30, 0));
    ASSERT_FALSE(refusal.isSet());
    EXPECT_TRUE(refusal.reason.contains("does not exist")) << refusal.reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

struct ErrnoCase {
    int error;
    // Makes the fake return -1 without touching errno, so the setter has no system text to pass
    // on.
    bool withoutErrno;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const ErrnoCase& c)
{
    return out << "errno " << c.error << (c.withoutErrno ? " (not set)" : "");
}

class ClockSettimeFailure : public ClockSettimeSetterTest, public testing::WithParamInterface<ErrnoCase> { };

TEST_P(ClockSettimeFailure, ComesBackAsTheSystemsReason)
{
    FakeClockSettime::failWithErrno = GetParam().error;
    FakeClockSettime::failWithoutErrno = GetParam().withoutErrno;

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_FALSE(refusal.isSet());
    EXPECT_EQ(refusal.reason, GetParam().reason);
}

// The tests run with LC_ALL=C, so strerror speaks English.
INSTANTIATE_TEST_SUITE_P(Errors, ClockSettimeFailure,
    testing::Values(ErrnoCase { EPERM, false, "Operation not permitted" },
        ErrnoCase { EINVAL, false, "Invalid argument" },
        ErrnoCase { 0, true, "The clock was not set (no reason given)" }));

}
