#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include <gtest/gtest.h>

namespace {

using forms::FakeClock;
using forms::FakeSetter;

TEST(FakeClock, ShowsWhatItWasSetToAndMovesOnlyWhenAdvanced)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500)));
    EXPECT_EQ(clock.now(), clock.now());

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

TEST(FakeSetter, RecordsEveryRequestAndMovesItsClockOnlyWhenItAccepts)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
    FakeSetter setter(&clock);

    EXPECT_FALSE(setter.setTimeOfDay(QTime(19, 5, 9)));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(19, 5, 9)));

    setter.refuseWith("Automatic time synchronization is enabled");
    const auto refusal = setter.setTimeOfDay(QTime(0, 30, 0));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, "Automatic time synchronization is enabled");
    EXPECT_EQ(clock.now().time(), QTime(19, 5, 9));

    setter.accept();
    EXPECT_FALSE(setter.setTimeOfDay(QTime(12, 30, 0)));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(12, 30, 0)));

    EXPECT_EQ(setter.requests(), (std::vector<QTime> { QTime(19, 5, 9), QTime(0, 30, 0), QTime(12, 30, 0) }));
}

TEST(FakeSetter, WorksWithoutAClock)
{
    FakeSetter setter;
    EXPECT_FALSE(setter.setTimeOfDay(QTime(1, 2, 3)));
    EXPECT_EQ(setter.requests().size(), 1u);
}

}
