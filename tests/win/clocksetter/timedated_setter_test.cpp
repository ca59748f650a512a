#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/timedated_setter.h"

#include "private_bus.h"
#include "time_zone_guard.h"
#include "timedated_stand_in.h"

#include <gtest/gtest.h>

namespace {

using clocksetter_test::PrivateBus;
using clocksetter_test::TimedatedStandIn;

qlonglong utcUsec(const char* iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch() * 1'000'000;
}

class TimedatedSetterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.error().toStdString();
        ASSERT_TRUE(m_client.isConnected()) << m_client.lastError().message().toStdString();
    }
    void TearDown() override { QDBusConnection::disconnectFromBus("client"); }

    clocksetter_test::TimeZoneGuard m_zone { "Europe/Berlin" };
    forms::FakeClock m_today { QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)) };
    PrivateBus m_bus;
    QDBusConnection m_client = QDBusConnection::connectToBus(m_bus.address(), "client");
};

TEST_F(TimedatedSetterTest, AsksForTodayAtTheGivenTimeInteractively)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    forms::TimedatedSetter setter(m_today, m_client);

    EXPECT_FALSE(setter.setTimeOfDay(QTime(19, 5, 9)));

    const auto calls = standIn.service().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].usecUtc, utcUsec("2026-06-15T17:05:09Z"));
    EXPECT_FALSE(calls[0].relative);
    EXPECT_TRUE(calls[0].interactive);
}

struct RefusalCase {
    const char* errorName;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.errorName; }

class TimedatedRefusal : public TimedatedSetterTest, public testing::WithParamInterface<RefusalCase> { };

TEST_P(TimedatedRefusal, ComesBackWithTheServicesWords)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().refuseWith(GetParam().errorName, GetParam().message);
    forms::TimedatedSetter setter(m_today, m_client);

    const auto refusal = setter.setTimeOfDay(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, QString("%1 (%2)").arg(GetParam().message, GetParam().errorName));
    EXPECT_EQ(standIn.service().calls().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Errors, TimedatedRefusal,
    testing::Values(RefusalCase { "org.freedesktop.timedate1.AutomaticTimeSynchronizationEnabled",
                        "Automatic time synchronization is enabled" },
        RefusalCase { "org.freedesktop.DBus.Error.AccessDenied", "Permission denied" },
        RefusalCase { "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
            "Interactive authentication required." }));

TEST_F(TimedatedSetterTest, ATimeThatDoesNotExistTodayIsRefusedWithoutAsking)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    m_today.set(QDateTime(QDate(2026, 3, 29), QTime(8, 0, 0)));
    forms::TimedatedSetter setter(m_today, m_client);

    const auto refusal = setter.setTimeOfDay(QTime(2, 30, 0));

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.contains("does not exist")) << refusal->reason.toStdString();
    EXPECT_TRUE(standIn.service().calls().empty());
}

TEST_F(TimedatedSetterTest, NoReplyInTimeIsARefusalNotASuccess)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().neverReply();
    forms::TimedatedSetter setter(m_today, m_client, 200);

    const auto refusal = setter.setTimeOfDay(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.contains("org.freedesktop.DBus.Error.NoReply"))
        << refusal->reason.toStdString();
}

TEST_F(TimedatedSetterTest, NoServiceOnTheBusIsARefusal)
{
    forms::TimedatedSetter setter(m_today, m_client);

    const auto refusal = setter.setTimeOfDay(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.contains("org.freedesktop.DBus.Error.ServiceUnknown"))
        << refusal->reason.toStdString();
}

TEST(TimedatedSetterWithoutBus, SaysTheSystemBusIsNotAvailable)
{
    forms::FakeClock today(QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)));
    QTemporaryDir dir;
    const QDBusConnection nowhere
        = QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus-here"), "nowhere");
    forms::TimedatedSetter setter(today, nowhere);

    const auto refusal = setter.setTimeOfDay(QTime(19, 5, 9));

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->reason.startsWith("The system bus is not available: "))
        << refusal->reason.toStdString();
    QDBusConnection::disconnectFromBus("nowhere");
}

}
