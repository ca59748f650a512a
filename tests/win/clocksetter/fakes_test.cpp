/*
 * Checks the fake clock and fake setter that other tests can rely on: the clock moves only by
 * advance or set, and the setter records requests, then accepts, refuses or holds its answer. An
 * accepted request moves the attached clock, a refused one leaves it alone.
 */
#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include "answer.h"

#include <gtest/gtest.h>

namespace {

using forms::FakeClock;
using forms::FakeSetter;

TEST(FakeClock, ShowsWhatItWasSetToAndMovesOnlyWhenAdvanced)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500)));
    EXPECT_EQ(clock.now(), clock.now());

    // 499 ms stops one short of midnight, so the next single millisecond must carry into the new
    // year, and the negative step must carry back out of it.
    clock.advance(499);
    EXPECT_EQ(clock.now().time(), QTime(23, 59, 59, 999));
    clock.advance(1);
    EXPECT_EQ(clock.now().date(), QDate(2027, 1, 1));
    EXPECT_EQ(clock.now().time(), QTime(0, 0, 0));
    clock.advance(-1000);
    EXPECT_EQ(clock.now().time(), QTime(23, 59, 59));

    clock.set(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)));
}

// The answer a fake setter gives at once.
forms::ClockOutcome answerNow(FakeSetter& setter, const forms::ClockRequest& request)
{
    // Starts as "not known", so a setter that does not call back inside setClock cannot pass for
    // one that accepted. The callback writes to this local by reference, so the helper does not
    // suit held answers.
    auto outcome = forms::ClockOutcome::notKnown("no answer", "the test");
    setter.setClock(request, [&](forms::ClockOutcome answer) { outcome = answer; });
    return outcome;
}

TEST(FakeSetter, RecordsEveryRequestAndMovesItsClockOnlyWhenItAccepts)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
    FakeSetter setter(&clock);
    // Reads the clock on each call, so the second request carries 19:05:09, the time left by the
    // first, as its asked moment.
    const auto at = [&](QTime time) {
        return forms::ClockRequest { QDateTime(QDate(2026, 3, 1), time), clock.now() };
    };

    EXPECT_SET(answerNow(setter, at(QTime(19, 5, 9))));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(19, 5, 9)));

    setter.refuseWith("Automatic time synchronization is enabled");
    const auto refusal = answerNow(setter, at(QTime(0, 30, 0)));
    ASSERT_FALSE(refusal.isSet());
    EXPECT_EQ(refusal.reason, "Automatic time synchronization is enabled");
    EXPECT_EQ(clock.now().time(), QTime(19, 5, 9));

    setter.accept();
    EXPECT_SET(answerNow(setter, at(QTime(12, 30, 0))));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(12, 30, 0)));

    // The refused 00:30 is listed too: recording does not depend on the answer.
    EXPECT_EQ(setter.requests(), (std::vector<QTime> { QTime(19, 5, 9), QTime(0, 30, 0), QTime(12, 30, 0) }));
    ASSERT_EQ(setter.asked().size(), 3u);
    EXPECT_EQ(setter.asked()[1].asked, QDateTime(QDate(2026, 3, 1), QTime(19, 5, 9)));
}

// A held answer acts when it is given, as a slow time service does: the clock
// shows the wanted moment plus the time that passed.
TEST(FakeSetter, HeldAnswersMoveTheClockWhenTheyAreGiven)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
    FakeSetter setter(&clock);
    setter.holdAnswers();
    int answers = 0;
    setter.setClock(
        { QDateTime(QDate(2026, 3, 1), QTime(11, 0, 0)), clock.now() }, [&](forms::ClockOutcome outcome) {
            EXPECT_TRUE(outcome.isSet());
            ++answers;
        });
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(setter.heldAnswers(), 1u);

    // The request was for one hour ahead of 10:00:00. Answered at 10:00:06, it lands on 11:00:06,
    // not 11:00:00.
    clock.advance(6'000);
    setter.answerHeld();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(setter.heldAnswers(), 0u);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(11, 0, 6)));
}

TEST(FakeSetter, WorksWithoutAClock)
{
    // With no clock attached there is nothing to move, yet the request is still accepted and
    // recorded.
    FakeSetter setter;
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0, 0));
    EXPECT_SET(answerNow(setter, { now.addSecs(60), now }));
    EXPECT_EQ(setter.requests().size(), 1u);
}

}
