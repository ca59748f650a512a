#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/timedated_setter.h"

#include "answer.h"
#include "private_bus.h"
#include "time_zone_guard.h"
#include "timedated_stand_in.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using clocksetter_test::answerOf;
using clocksetter_test::PrivateBus;
using clocksetter_test::spinUntil;
using clocksetter_test::TimedatedStandIn;

class TimedatedSetterTest : public testing::Test {
protected:
    // The bus and the client are made as the fixture is constructed, before this runs, so a
    // failure there is reported here, ahead of the test body.
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.error().toStdString();
        ASSERT_TRUE(m_client.isConnected()) << m_client.lastError().message().toStdString();
    }
    // Frees the name "client", so that the next test connects to its own bus and does not get this
    // connection back.
    void TearDown() override { QDBusConnection::disconnectFromBus("client"); }

    // 19:05:09 today, asked at the clock's reading now.
    forms::ClockRequest evening() const
    {
        return { QDateTime(m_today.now().date(), QTime(19, 5, 9)), m_today.now() };
    }

    // The order of these members matters: the zone must be set before m_today builds a local time,
    // and m_bus must exist before m_client asks for its address.
    clocksetter_test::TimeZoneGuard m_zone { "Europe/Berlin" };
    forms::FakeClock m_today { QDateTime(QDate(2026, 6, 15), QTime(8, 0, 0)) };
    PrivateBus m_bus;
    QDBusConnection m_client = QDBusConnection::connectToBus(m_bus.address(), "client");
};

// timedated adds the move to its own clock when it acts, so a request that
// waits is not set stale.
TEST_F(TimedatedSetterTest, AsksToMoveTheClockByTheRequestInteractively)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    forms::TimedatedSetter setter(m_client);

    EXPECT_SET(answerOf(setter, evening()));

    const auto calls = standIn.service().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].usecUtc, (11 * 3600 + 5 * 60 + 9) * 1'000'000LL);
    EXPECT_TRUE(calls[0].relative);
    // The interactive flag lets polkit ask the user for authorization instead of turning the call
    // down straight away.
    EXPECT_TRUE(calls[0].interactive);
}

TEST_F(TimedatedSetterTest, AMoveBackAcrossADaylightSavingChangeCountsRealTime)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    forms::TimedatedSetter setter(m_client);
    // 04:00 CEST on the last Sunday of October, back to 01:00 CEST: the hour
    // from 02:00 to 03:00 happens twice in between.
    const QDate change(2026, 10, 25);
    EXPECT_SET(answerOf(setter, { QDateTime(change, QTime(1, 0, 0)), QDateTime(change, QTime(4, 0, 0)) }));

    ASSERT_EQ(standIn.service().calls().size(), 1u);
    // The wall clock shows three hours between the two times, but the repeated hour makes it four:
    // -14,400 s, or -14,400,000,000 microseconds. Subtracting the wall-clock fields would leave
    // the clock an hour out.
    EXPECT_EQ(standIn.service().calls()[0].usecUtc, -4 * 3600 * 1'000'000LL);
}

// The window goes on while timedated (or polkit's dialog) takes its time.
TEST_F(TimedatedSetterTest, ReturnsAtOnceAndAnswersWhenTheServiceReplies)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().holdReplies();
    forms::TimedatedSetter setter(m_client);

    int answers = 0;
    // Starts as not known, so that the check for success at the end cannot pass on the initial
    // value.
    auto refusal = forms::ClockOutcome::notKnown("not answered", "the test");
    setter.setClock(evening(), [&](forms::ClockOutcome answer) {
        ++answers;
        refusal = answer;
    });
    ASSERT_TRUE(spinUntil([&] { return standIn.service().calls().size() == 1; }));
    // The call has arrived by now; this waits out the full 200 ms to catch an answer given without
    // a reply.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(answers, 0) << "answered before the service replied";

    standIn.service().sendHeldReplies();
    ASSERT_TRUE(spinUntil([&] { return answers > 0; }));
    EXPECT_EQ(answers, 1);
    EXPECT_SET(refusal);
}

struct RefusalCase {
    const char* errorName;
    const char* message;
};

// gtest prints a parameter through this operator; without it a failing case would show up as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.errorName; }

// Joins the fixture with a parameter, so that each RefusalCase runs with a bus and a connection of
// its own.
class TimedatedRefusal : public TimedatedSetterTest, public testing::WithParamInterface<RefusalCase> { };

TEST_P(TimedatedRefusal, ComesBackWithTheServicesWords)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().refuseWith(GetParam().errorName, GetParam().message);
    forms::TimedatedSetter setter(m_client);

    const auto refusal = answerOf(setter, evening());

    ASSERT_FALSE(refusal.isSet());
    // The message comes first and the error name follows in brackets, as in "Permission denied
    // (org.freedesktop.DBus.Error.AccessDenied)".
    EXPECT_EQ(refusal.reason, QString("%1 (%2)").arg(GetParam().message, GetParam().errorName));
    EXPECT_EQ(refusal.kind, forms::ClockOutcome::Kind::Refused);
    // A refusal is final: the setter must not ask a second time.
    EXPECT_EQ(standIn.service().calls().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Errors, TimedatedRefusal,
    testing::Values(RefusalCase { "org.freedesktop.timedate1.AutomaticTimeSynchronizationEnabled",
                        "Automatic time synchronization is enabled" },
        RefusalCase { "org.freedesktop.DBus.Error.AccessDenied", "Permission denied" },
        RefusalCase { "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
            "Interactive authentication required." }));

// timedated gives up on polkit after its own time-out and answers NoReply
// itself: nothing was set.
TEST_F(TimedatedSetterTest, TimedatedsOwnNoReplyIsARefusalForSlowAuthorization)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    // This is the same error name that a reply timeout on the client's side produces, so the name
    // alone cannot decide the outcome. Here the service itself sent it, which makes it a refusal
    // and not an unknown result.
    standIn.service().refuseWith("org.freedesktop.DBus.Error.NoReply", "Method call timed out");
    forms::TimedatedSetter setter(m_client);

    const auto refusal = answerOf(setter, evening());

    EXPECT_EQ(refusal.kind, forms::ClockOutcome::Kind::Refused);
    EXPECT_EQ(refusal.by, "org.freedesktop.timedate1");
    EXPECT_TRUE(refusal.reason.startsWith("Authorization took too long")) << refusal.reason.toStdString();
    EXPECT_TRUE(refusal.reason.contains("Method call timed out (org.freedesktop.DBus.Error.NoReply)"))
        << refusal.reason.toStdString();
}

TEST_F(TimedatedSetterTest, ATimeThatDoesNotExistIsRefusedWithoutAsking)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    forms::TimedatedSetter setter(m_client);
    const QDateTime morning(QDate(2026, 3, 29), QTime(8, 0, 0));

    // The clocks jump from 02:00 to 03:00 that morning, so there is no instant to compute a move
    // to, and the service must not be called.
    const auto refusal = answerOf(setter, { QDateTime(morning.date(), QTime(2, 30, 0)), morning });

    ASSERT_FALSE(refusal.isSet());
    EXPECT_TRUE(refusal.reason.contains("does not exist")) << refusal.reason.toStdString();
    EXPECT_TRUE(standIn.service().calls().empty());
}

// Without a reply nobody knows whether timedated set the clock, or still will.
TEST_F(TimedatedSetterTest, NoReplyInTimeIsNotASuccessNorARefusal)
{
    TimedatedStandIn standIn(m_bus.address());
    ASSERT_TRUE(standIn.isServing());
    standIn.service().neverReply();
    forms::TimedatedSetter setter(m_client, 200);

    const auto refusal = answerOf(setter, evening());

    ASSERT_FALSE(refusal.isSet());
    EXPECT_EQ(refusal.kind, forms::ClockOutcome::Kind::NotKnown);
    EXPECT_TRUE(refusal.reason.contains("org.freedesktop.DBus.Error.NoReply"))
        << refusal.reason.toStdString();
}

// With no reply timeout, a service that goes away still ends the wait.
TEST_F(TimedatedSetterTest, AServiceThatLeavesWithoutReplyingEndsTheWait)
{
    // Held by pointer so that the service can be taken off the bus in the middle of the test.
    auto standIn = std::make_unique<TimedatedStandIn>(m_bus.address());
    ASSERT_TRUE(standIn->isServing());
    standIn->service().holdReplies();
    forms::TimedatedSetter setter(m_client);

    // The callback shares ownership of the list, so an answer that comes after a failed ASSERT has
    // left the test still has somewhere to go.
    auto answers = std::make_shared<std::vector<forms::ClockOutcome>>();
    setter.setClock(evening(), [answers](forms::ClockOutcome answer) { answers->push_back(answer); });
    // The call must have reached the service before it leaves; otherwise the bus could report an
    // unknown service, which is a refusal and another case.
    ASSERT_TRUE(spinUntil([&] { return standIn->service().calls().size() == 1; }));
    standIn.reset();

    ASSERT_TRUE(spinUntil([&] { return !answers->empty(); }));
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_EQ(answers->front().kind, forms::ClockOutcome::Kind::NotKnown)
        << answers->front().reason.toStdString();
}

TEST_F(TimedatedSetterTest, NoServiceOnTheBusIsARefusal)
{
    // The fixture's bus cannot start timedated either, so the bus itself returns the error. No
    // service received the call, so the clock is certainly unchanged and the outcome is a refusal,
    // not an unknown result.
    forms::TimedatedSetter setter(m_client);

    const auto refusal = answerOf(setter, evening());

    ASSERT_FALSE(refusal.isSet());
    EXPECT_EQ(refusal.kind, forms::ClockOutcome::Kind::Refused);
    EXPECT_TRUE(refusal.reason.contains("org.freedesktop.DBus.Error.ServiceUnknown"))
        << refusal.reason.toStdString();
}

// A plain TEST, because the fixture insists on a working bus.
TEST(TimedatedSetterWithoutBus, SaysTheSystemBusIsNotAvailable)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(8, 0, 0));
    QTemporaryDir dir;
    const QDBusConnection nowhere
        = QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus-here"), "nowhere");
    forms::TimedatedSetter setter(nowhere);

    const auto refusal = answerOf(setter, { now.addSecs(3600), now });

    ASSERT_FALSE(refusal.isSet());
    EXPECT_TRUE(refusal.reason.startsWith("The system bus is not available: "))
        << refusal.reason.toStdString();
    // There is no TearDown() here to drop the connection's name.
    QDBusConnection::disconnectFromBus("nowhere");
}

}
