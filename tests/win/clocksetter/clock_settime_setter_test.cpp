#include "forms/clocksetter/clock_settime_setter.h"
#include "forms/clocksetter/fake_clock.h"

#include "fake_clock_settime.h"
#include "time_zone_guard.h"

#include <gtest/gtest.h>

namespace {

using clocksetter_test::FakeClockSettime;

class ClockSettimeSetterTest : public testing::Test {
protected:
    void SetUp() override { FakeClockSettime::reset(); }

    clocksetter_test::TimeZoneGuard m_zone { "Europe/Berlin" };
    forms::FakeClock m_today { QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)) };
    forms::ClockSettimeSetter m_setter { m_today, &FakeClockSettime::call };
};

TEST_F(ClockSettimeSetterTest, SetsTheRealtimeClockToTodayAtTheGivenTime)
{
    EXPECT_FALSE(m_setter.setTimeOfDay(QTime(19, 5, 9)));

    ASSERT_EQ(FakeClockSettime::calls.size(), 1u);
    EXPECT_EQ(FakeClockSettime::calls[0].clock, CLOCK_REALTIME);
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_sec,
        QDateTime::fromString("2026-06-15T17:05:09Z", Qt::ISODate).toSecsSinceEpoch());
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_nsec, 0);
}

TEST_F(ClockSettimeSetterTest, RefusesATimeThatDoesNotExistTodayWithoutTryingIt)
{
    m_today.set(QDateTime(QDate(2026, 3, 29), QTime(8, 0, 0)));
    const auto refusal = m_setter.setTimeOfDay(QTime(2, 30, 0));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.contains("does not exist")) << refusal->reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

struct ErrnoCase {
    int error;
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

    const auto refusal = m_setter.setTimeOfDay(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, GetParam().reason);
}

// The tests run with LC_ALL=C, so strerror speaks English.
INSTANTIATE_TEST_SUITE_P(Errors, ClockSettimeFailure,
    testing::Values(ErrnoCase { EPERM, false, "Operation not permitted" },
        ErrnoCase { EINVAL, false, "Invalid argument" },
        ErrnoCase { 0, true, "The clock was not set (no reason given)" }));

}
