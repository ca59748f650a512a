// The once-only alarm: when a tick fires it, what firing does, and that it
// fires once however many ticks come while its box is open.

#include "fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

using clocktest::at;

struct Alarm {
    const char* hour;
    const char* minute;
    const char* second;
    const char* ampm;
};

struct AlarmCase {
    const char* name;
    Alarm alarm;
    QTime tickAt;
    bool fires;
};

std::ostream& operator<<(std::ostream& os, const AlarmCase& c) { return os << c.name; }

class AlarmTest : public clocktest::ClockWindowTest {
protected:
    // Starts the window away from the alarm and switches the alarm on.
    void arm(const Alarm& alarm)
    {
        start(at(5, 0, 0));
        form().txthra.setText(alarm.hour);
        form().txtmina.setText(alarm.minute);
        form().txtseca.setText(alarm.second);
        form().txtampmal.setText(alarm.ampm);
        form().optalmon.setValue(true);
        ASSERT_FALSE(form().optalmoff.value());
    }

    bool alarmOn() { return form().optalmon.value() && !form().optalmoff.value(); }
};

class AlarmTable : public AlarmTest, public testing::WithParamInterface<AlarmCase> { };

TEST_P(AlarmTable, FiresInsideTheTwoSecondWindowOnly)
{
    const AlarmCase& c = GetParam();
    arm(c.alarm);
    tick(QDateTime(QDate(2026, 3, 1), c.tickAt, Qt::LocalTime));
    EXPECT_EQ(beeps, c.fires ? 1 : 0);
    EXPECT_EQ(boxes.size(), c.fires ? 1u : 0u);
    EXPECT_EQ(alarmOn(), !c.fires);
}

constexpr Alarm morning { "7", "30", "10", "AM" };

INSTANTIATE_TEST_SUITE_P(Times, AlarmTable,
    testing::Values(AlarmCase { "two seconds early", morning, QTime(7, 30, 8), true },
        AlarmCase { "one second early", morning, QTime(7, 30, 9), true },
        AlarmCase { "on time", morning, QTime(7, 30, 10), true },
        AlarmCase { "one second late", morning, QTime(7, 30, 11), true },
        AlarmCase { "two seconds late", morning, QTime(7, 30, 12), true },
        AlarmCase { "three seconds early", morning, QTime(7, 30, 7), false },
        AlarmCase { "three seconds late", morning, QTime(7, 30, 13), false },
        AlarmCase { "another minute", morning, QTime(7, 31, 10), false },
        AlarmCase { "another hour", morning, QTime(8, 30, 10), false },
        AlarmCase { "the evening", morning, QTime(19, 30, 10), false },
        // The window stays inside its minute.
        AlarmCase { "second 59, at 57", { "7", "30", "59", "AM" }, QTime(7, 30, 57), true },
        AlarmCase { "second 59, at 59", { "7", "30", "59", "AM" }, QTime(7, 30, 59), true },
        AlarmCase { "second 59, at 0 of the next", { "7", "30", "59", "AM" }, QTime(7, 31, 0), false },
        AlarmCase { "second 59, at 1 of the next", { "7", "30", "59", "AM" }, QTime(7, 31, 1), false },
        AlarmCase { "second 0, at 0", { "7", "30", "0", "AM" }, QTime(7, 30, 0), true },
        AlarmCase { "second 0, at 2", { "7", "30", "0", "AM" }, QTime(7, 30, 2), true },
        AlarmCase { "second 0, at 58 before", { "7", "30", "0", "AM" }, QTime(7, 29, 58), false },
        AlarmCase { "second 0, at 59 before", { "7", "30", "0", "AM" }, QTime(7, 29, 59), false },
        // "12" is midnight or noon as the designator says.
        AlarmCase { "12 AM at midnight", { "12", "0", "0", "AM" }, QTime(0, 0, 1), true },
        AlarmCase { "12 AM at noon", { "12", "0", "0", "AM" }, QTime(12, 0, 1), false },
        AlarmCase { "12 PM at noon", { "12", "0", "0", "PM" }, QTime(12, 0, 1), true },
        AlarmCase { "12 PM at midnight", { "12", "0", "0", "PM" }, QTime(0, 0, 1), false },
        AlarmCase { "PM at 7 in the evening", { "7", "30", "10", "PM" }, QTime(19, 30, 10), true }),
    [](const testing::TestParamInfo<AlarmCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

class AlarmFiring : public AlarmTest { };

// Beep, then the box; the alarm is already off while the box is open.
TEST_F(AlarmFiring, BeepsShowsTheBoxAndSwitchesOff)
{
    arm(morning);
    bool offWhileOpen = false;
    int beepsBeforeBox = -1;
    whileBoxOpen = [&] {
        offWhileOpen = form().optalmoff.value() && !form().optalmon.value();
        beepsBeforeBox = beeps;
    };
    tick(at(7, 30, 10));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, "Alaram time!!!!");
    EXPECT_EQ(boxes[0].title, "Alarm");
    EXPECT_EQ(beepsBeforeBox, 1);
    EXPECT_TRUE(offWhileOpen);
    EXPECT_FALSE(alarmOn());
}

// Ticks keep coming while the box is open; still inside the window, none of
// them may raise a second beep or box.
TEST_F(AlarmFiring, TicksWhileTheBoxIsOpenRaiseNoSecondAlarm)
{
    arm(morning);
    whileBoxOpen = [&] {
        whileBoxOpen = nullptr;
        tick(at(7, 30, 9));
        tick(at(7, 30, 10));
        tick(at(7, 30, 11));
        tick(at(7, 30, 12));
    };
    tick(at(7, 30, 8));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form().txtsect.text(), "12"); // the ticks inside the box did run
    EXPECT_FALSE(alarmOn());
}

TEST_F(AlarmFiring, OnceOnly)
{
    arm(morning);
    for (int second = 8; second <= 12; ++second)
        tick(at(7, 30, second));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AlarmFiring, OffDoesNotFire)
{
    arm(morning);
    form().optalmoff.setValue(true);
    tick(at(7, 30, 10));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(boxes.empty());
}

// A suspended program whose ticks miss the window: no alarm, and it stays on.
TEST_F(AlarmFiring, MissedWindowStaysOn)
{
    arm(morning);
    tick(at(7, 30, 7));
    tick(at(7, 30, 13));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(alarmOn());
}

// While the user edits the time the check compares with the edited row.
TEST_F(AlarmFiring, FrozenTimeRowIsWhatCounts)
{
    arm(morning);
    form().timelive = false;
    form().txthrt.setText("7");
    form().txtmint.setText("30");
    form().txtsect.setText("11");
    form().txtampmt.setText("AM");
    tick(at(9, 0, 0));
    EXPECT_EQ(beeps, 1);

    arm(morning); // a fresh window; the beep count goes on
    form().timelive = false;
    form().txthrt.setText("9");
    tick(at(7, 30, 10));
    EXPECT_EQ(beeps, 1) << "the clock at the alarm, the frozen row not";
    EXPECT_TRUE(alarmOn());
}

// The panel open stops the redraw, not the alarm.
TEST_F(AlarmFiring, FiresWithThePanelOpen)
{
    arm(morning);
    form().mnusettings.setEnabled(false);
    tick(at(7, 30, 10));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(boxes.size(), 1u);
}

}
