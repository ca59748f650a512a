#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/system_setter.h"

#include "answer.h"
#include "fake_clock_settime.h"
#include "private_bus.h"
#include "time_zone_guard.h"
#include "timedated_stand_in.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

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
        // The fake's record and its errno are static, so without a reset they would carry over
        // from one test to the next.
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
    forms::ClockOutcome set(QTime time)
    {
        forms::SystemSetter setter(m_today, m_client, &FakeClockSettime::call);
        return clocksetter_test::answerOf(setter, { QDateTime(m_today.now().date(), time), m_today.now() });
    }

    // Qt keeps connections by name: without this, the next connectToBus() for "client" would hand
    // back the old connection instead of joining the new bus.
    void TearDown() override { QDBusConnection::disconnectFromBus("client"); }

    // Declared before m_today, so that TZ is Berlin by the time the local date and time below are
    // built.
    clocksetter_test::TimeZoneGuard m_zone { "Europe/Berlin" };
    forms::FakeClock m_today { QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)) };
    std::unique_ptr<PrivateBus> m_bus;
    // Nothing is connected under this name, which gives an unconnected object to hold the place.
    QDBusConnection m_client { "none" };
};

TEST_F(SystemSetterTest, UsesTimedatedWhenItIsOnTheBus)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());

    EXPECT_SET(set(QTime(19, 5, 9)));

    ASSERT_EQ(standIn.service().calls().size(), 1u);
    EXPECT_TRUE(standIn.service().calls()[0].relative);
    // From 08:00:00 to 19:05:09 is 11 h 5 min 9 s, or 39,909 s, sent as 39,909,000,000
    // microseconds.
    EXPECT_EQ(standIn.service().calls()[0].usecUtc, (11 * 3600 + 5 * 60 + 9) * 1'000'000LL);
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

// Setting the clock directly after a refusal would override the service's decision, so the error
// has to reach the caller and the direct call must not happen.
TEST_F(SystemSetterTest, ATimedatedRefusalStandsAndIsNotWorkedAround)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().refuseWith("org.freedesktop.timedate1.AutomaticTimeSynchronizationEnabled",
        "Automatic time synchronization is enabled");

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_FALSE(refusal.isSet());
    EXPECT_TRUE(refusal.reason.startsWith("Automatic time synchronization is enabled"))
        << refusal.reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

TEST_F(SystemSetterTest, TriesTimedatedWhenTheBusCanStartIt)
{
    startBus(true);

    const auto refusal = set(QTime(19, 5, 9));

    // The bus fails to start it (/bin/false); that failure is the reason.
    ASSERT_FALSE(refusal.isSet());
    EXPECT_TRUE(refusal.reason.contains("org.freedesktop.DBus.Error.Spawn")) << refusal.reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

TEST_F(SystemSetterTest, WithoutTimedatedSetsTheClockDirectly)
{
    startBus();

    EXPECT_SET(set(QTime(19, 5, 9)));

    ASSERT_EQ(FakeClockSettime::calls.size(), 1u);
    EXPECT_EQ(FakeClockSettime::calls[0].clock, CLOCK_REALTIME);
    // The direct way takes an absolute UTC time, where timedated is sent a relative move, so the
    // Berlin offset of two hours enters here. Only the whole seconds are compared.
    EXPECT_EQ(FakeClockSettime::calls[0].time.tv_sec, expectedUtcSeconds);
}

TEST_F(SystemSetterTest, WithoutTimedatedAndWithoutPermissionSaysBoth)
{
    startBus();
    FakeClockSettime::failWithErrno = EPERM;

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_FALSE(refusal.isSet());
    // Both reasons are kept, in the order of the attempts, so that the user learns why the first
    // way was closed as well as why the second failed.
    EXPECT_EQ(refusal.reason,
        "No time service: org.freedesktop.timedate1 is not on the system bus. "
        "Setting the clock directly failed: Operation not permitted");
}

TEST_F(SystemSetterTest, WithoutASystemBusSaysWhyAndFallsBack)
{
    QTemporaryDir dir;
    // The folder is new and empty, so no socket can be there and the connection fails at once. It
    // takes the name "client" so that TearDown() clears it too.
    m_client = QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus-here"), "client");
    FakeClockSettime::failWithErrno = EPERM;

    const auto refusal = set(QTime(19, 5, 9));

    ASSERT_FALSE(refusal.isSet());
    EXPECT_TRUE(refusal.reason.startsWith("No time service: the system bus is not available: Failed to "
                                          "connect to socket "))
        << refusal.reason.toStdString();
    // Empty brackets would mean that an error name was put into the text without there being one.
    EXPECT_FALSE(refusal.reason.contains("()")) << refusal.reason.toStdString();
    EXPECT_TRUE(refusal.reason.endsWith("Setting the clock directly failed: Operation not permitted"))
        << refusal.reason.toStdString();
    EXPECT_EQ(FakeClockSettime::calls.size(), 1u);
}

// On this date Berlin goes from 02:00 CET straight to 03:00 CEST, so 02:30 names no instant. Both
// ways are open here, and both records staying empty shows that the time is checked before either
// is tried.
TEST_F(SystemSetterTest, ATimeThatDoesNotExistTriesNeitherWay)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());
    m_today.set(QDateTime(QDate(2026, 3, 29), QTime(8, 0, 0)));

    const auto refusal = set(QTime(2, 30, 0));

    ASSERT_FALSE(refusal.isSet());
    EXPECT_EQ(refusal.reason,
        "02:30:00 does not exist on 2026-03-29 in the local time zone: the clocks jump over it from "
        "02:00:00 to 03:00:00");
    EXPECT_TRUE(standIn.service().calls().empty());
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

// A bus that stalls says nothing about a time service: no way round it.
TEST_F(SystemSetterTest, AStalledBusIsNeverWorkedAround)
{
    startBus();
    // The client connected while the bus still ran, so what stalls here is the request, not the
    // connecting.
    ASSERT_TRUE(m_bus->stop());
    forms::SystemSetter setter(m_today, m_client, &FakeClockSettime::call, 300);

    // setClock() is called directly and not through answerOf(), so that the time the call itself
    // takes can be measured apart from the wait for the answer.
    int answers = 0;
    auto outcome = forms::ClockOutcome::set();
    QElapsedTimer asked;
    asked.start();
    setter.setClock(
        { QDateTime(m_today.now().date(), QTime(19, 5, 9)), m_today.now() }, [&](forms::ClockOutcome answer) {
            ++answers;
            outcome = answer;
        });
    EXPECT_LT(asked.elapsed(), 100) << "the request waited on the bus";
    ASSERT_TRUE(clocksetter_test::spinUntil([&] { return answers > 0; }, 5'000));

    // The call may yet reach timedated once the bus goes on.
    EXPECT_EQ(outcome.kind, forms::ClockOutcome::Kind::NotKnown) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.contains("org.freedesktop.DBus.Error.NoReply"))
        << outcome.reason.toStdString();
    EXPECT_TRUE(FakeClockSettime::calls.empty());
    EXPECT_TRUE(m_bus->resume());
}

// Connecting to a bus that stalls waits for its Hello: never on this thread.
TEST_F(SystemSetterTest, ConnectingToAStalledBusDoesNotWait)
{
    startBus();
    TimedatedStandIn standIn(m_bus->address());
    ASSERT_TRUE(standIn.isServing());
    ASSERT_TRUE(m_bus->stop());
    // The lambda holds its own copy of the address, since it may run on another thread.
    const QString address = m_bus->address();
    forms::SystemSetter setter(
        m_today, [address] { return QDBusConnection::connectToBus(address, "stalled"); },
        &FakeClockSettime::call);

    int answers = 0;
    auto outcome = forms::ClockOutcome::notKnown("not answered", "the test");
    QElapsedTimer asked;
    asked.start();
    setter.setClock(
        { QDateTime(m_today.now().date(), QTime(19, 5, 9)), m_today.now() }, [&](forms::ClockOutcome answer) {
            ++answers;
            outcome = answer;
        });
    EXPECT_LT(asked.elapsed(), 100) << "the request waited for the connection";
    // The condition is never true, so this uses up its full time and gives a premature answer the
    // chance to show.
    clocksetter_test::spinUntil([] { return false; }, 300);
    EXPECT_EQ(answers, 0);

    // Once the bus goes on, the request that waited is sent.
    ASSERT_TRUE(m_bus->resume());
    ASSERT_TRUE(clocksetter_test::spinUntil([&] { return answers > 0; }));
    EXPECT_SET(outcome);
    EXPECT_EQ(standIn.service().calls().size(), 1u);
    EXPECT_TRUE(FakeClockSettime::calls.empty());
    QDBusConnection::disconnectFromBus("stalled");
}

// A bus that went away and came back at the same address is used again.
TEST_F(SystemSetterTest, ALostConnectionIsMadeAgainAtTheNextRequest)
{
    // This folder outlives both buses, which keeps the socket path the same from one round to the
    // next.
    QTemporaryDir dir;
    const QString socket = dir.filePath("system_bus_socket");
    int connections = 0;
    // Each connection gets a new name, because Qt would return the lost one again under a name it
    // already knows.
    auto connect = [&] {
        ++connections;
        return QDBusConnection::connectToBus(
            "unix:path=" + socket, QStringLiteral("reconnecting-%1").arg(connections));
    };
    // One setter serves both rounds: a fresh one would connect anew in any case and prove nothing
    // about reconnecting.
    forms::SystemSetter setter(m_today, connect, &FakeClockSettime::call);
    const forms::ClockRequest evening { QDateTime(m_today.now().date(), QTime(19, 5, 9)), m_today.now() };

    for (int round = 0; round < 2; ++round) {
        // The bus ends with each round, so the second round starts with a setter whose connection
        // is dead.
        auto bus = std::make_unique<PrivateBus>(false, QStringList {}, socket);
        ASSERT_FALSE(bus->address().isEmpty()) << bus->error().toStdString();
        TimedatedStandIn standIn(bus->address());
        ASSERT_TRUE(standIn.isServing());

        SCOPED_TRACE(round);
        EXPECT_SET(clocksetter_test::answerOf(setter, evening));
        EXPECT_EQ(standIn.service().calls().size(), 1u);
    }
    EXPECT_TRUE(FakeClockSettime::calls.empty());
    // One connection for each bus: the setter neither keeps the dead one nor connects more often
    // than needed.
    EXPECT_EQ(connections, 2);
    for (int made = 1; made <= connections; ++made)
        QDBusConnection::disconnectFromBus(QStringLiteral("reconnecting-%1").arg(made));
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

    EXPECT_SET(set(QTime(19, 5, 9)));

    EXPECT_EQ(standIn.service().calls().size(), 1u);
    EXPECT_TRUE(FakeClockSettime::calls.empty());
}

}
