#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/system_setter.h"

#include "answer.h"
#include "fake_clock_settime.h"
#include "private_bus.h"
#include "time_zone_guard.h"
#include "timedated_stand_in.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using clocksetter_test::FakeClockSettime;
using clocksetter_test::PrivateBus;
using clocksetter_test::TimedatedStandIn;

constexpr qint64 expectedUtcSeconds = 1781543109; // 2026-06-15 17:05:09 UTC = 19:05:09 in Berlin

class SystemSetterTest : public testing::Test {
protected:
    void SetUp() override
    {
        FakeClockSettime::reset();
        ASSERT_EQ(QDateTime::fromString("2026-06-15T17:05:09Z", Qt::ISODate).toSecsSinceEpoch(),
            expectedUtcSeconds);
    }

    void startBus(bool activatableTimedated = false)
    {
        m_bus = std::make_unique<PrivateBus>(activatableTimedated);
        ASSERT_FALSE(m_bus->address().isEmpty()) << m_bus->error().toStdString();
        m_client = QDBusConnection::connectToBus(m_bus->address(), "client");
        ASSERT_TRUE(m_client.isConnected()) << m_client.lastError().message().toStdString();
    }

    // Asks a fresh setter for `time` on the clock's date, as of now.
    std::optional<forms::ClockRefusal> set(QTime time)
    {
        forms::SystemSetter setter(m_today, m_client, &FakeClockSettime::call);
        return clocksetter_test::answerOf(setter, { QDateTime(m_today.now().date(), time), m_today.now() });
    }

    void TearDown() override { QDBusConnection::disconnectFromBus("client"); }

    clocksetter_test::TimeZoneGuard m_zone { "Europe/Berlin" };
    forms::FakeClock m_today { QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)) };
    std::unique_ptr<PrivateBus> m_bus;
    QDBusConnection m_client { "none" };
};

TEST_F(SystemSetterTest, UsesTimedatedWhenItIsOnTheBus)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());

    EXPECT_FALSE(set(QTime(19, 5, 9)));

    ASSERT_EQ(standIn.service().calls().size(), 1u);
    EXPECT_TRUE(standIn.service().calls()[0].relative);
    EXPECT_EQ(standIn.service().calls()[0].usecUtc, (11 * 3600 + 5 * 60 + 9) * 1'000'000LL);
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

TEST_F(SystemSetterTest, ATimedatedRefusalStandsAndIsNotWorkedAround)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().refuseWith("org.freedesktop.timedate1.AutomaticTimeSynchronizationEnabled",
        "Automatic time synchronization is enabled");

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.startsWith("Automatic time synchronization is enabled"))
        << refusal->reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

TEST_F(SystemSetterTest, TriesTimedatedWhenTheBusCanStartIt)
{
    startBus(true);

    const auto refusal = set(QTime(19, 5, 9));

    // The bus fails to start it (/bin/false); that failure is the reason.
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.contains("org.freedesktop.DBus.Error.Spawn"))
        << refusal->reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

TEST_F(SystemSetterTest, WithoutTimedatedSetsTheClockDirectly)
{
    startBus();

    EXPECT_FALSE(set(QTime(19, 5, 9)));

    ASSERT_EQ(FakeClockSettime::calls.size(), 1u);
    EXPECT_EQ(FakeClockSettime::calls[0].clock, CLOCK_REALTIME);
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_sec, expectedUtcSeconds);
}

TEST_F(SystemSetterTest, WithoutTimedatedAndWithoutPermissionSaysBoth)
{
    startBus();
    FakeClockSettime::failWithErrno = EPERM;

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason,
        "No time service: org.freedesktop.timedate1 is not on the system bus. "
        "Setting the clock directly failed: Operation not permitted");
}

TEST_F(SystemSetterTest, WithoutASystemBusSaysWhyAndFallsBack)
{
    QTemporaryDir dir;
    m_client = QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus-here"), "client");
    FakeClockSettime::failWithErrno = EPERM;

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.startsWith("No time service: the system bus is not available ("))
        << refusal->reason.toStdString();
    EXPECT_TRUE(refusal->reason.endsWith("Setting the clock directly failed: Operation not permitted"))
        << refusal->reason.toStdString();
    EXPECT_EQ(FakeClockSettime::calls.size(), 1u);
}

TEST_F(SystemSetterTest, ATimeThatDoesNotExistTriesNeitherWay)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());
    m_today.set(QDateTime(QDate(2026, 3, 29), QTime(8, 0, 0)));

    const auto refusal = set(QTime(2, 30, 0));

    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason,
        "02:30:00 does not exist on 2026-03-29 in the local time zone: the clocks jump over it");
    EXPECT_TRUE(standIn.service().calls().empty());
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

// The program passes QDBusConnection::systemBus(); it must reach the bus that
// DBUS_SYSTEM_BUS_ADDRESS names. Nothing else in this process opens the
// system bus, so the variable is read here first.
TEST_F(SystemSetterTest, TheSystemBusIsTheOneTheEnvironmentNames)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus->address().toUtf8().constData(), 1);
    m_client = QDBusConnection::systemBus();

    EXPECT_FALSE(set(QTime(19, 5, 9)));

    EXPECT_EQ(standIn.service().calls().size(), 1u);
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

}
