// The paths of one Timer1 tick: what it redraws with the settings panel
// closed or open, in analog or digital mode, and the time row it keeps.

#include "fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using clocktest::at;

enum class Mode { Elegent, Normal, Digital };

struct PathCase {
    Mode mode;
    bool panelOpen;
    bool handsMove;
    bool readoutChanges;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    const char* mode = c.mode == Mode::Elegent ? "Elegent" : c.mode == Mode::Normal ? "Normal" : "Digital";
    return os << mode << (c.panelOpen ? ", panel open" : ", panel closed");
}

class TickPath : public clocktest::ClockWindowTest, public testing::WithParamInterface<PathCase> {
protected:
    // Puts the window in the case's state the way the menus carry it.
    void enter(const PathCase& c)
    {
        frmclock& f = form();
        f.mnuanl.setChecked(c.mode != Mode::Digital);
        f.mnudig.setChecked(c.mode == Mode::Digital);
        f.mnumodal2.setChecked(c.mode != Mode::Normal);
        f.mnumodal1.setChecked(c.mode == Mode::Normal);
        f.mnusettings.setEnabled(!c.panelOpen);
    }
};

TEST_P(TickPath, RedrawsOnlyWhileThePanelIsClosed)
{
    const PathCase& c = GetParam();
    start(at(7, 30, 0));
    enter(c);
    form().labtime.setCaption(QStringLiteral("before"));
    const float secX = form().lnsec.x2();
    const float secY = form().lnsec.y2();
    const float hrX = form().lnhr3.x2();

    tick(at(7, 45, 15)); // second hand at three, hour hand a step on

    // The time row follows the clock on every path.
    EXPECT_EQ(form().txthrt.text(), "7");
    EXPECT_EQ(form().txtmint.text(), "45");
    EXPECT_EQ(form().txtsect.text(), "15");
    EXPECT_EQ(form().txtampmt.text(), "AM");

    if (c.handsMove) {
        EXPECT_NEAR(form().lnsec.x2(), form().centx + 3, 1e-4);
        EXPECT_NEAR(form().lnsec.y2(), form().centy, 1e-4);
        EXPECT_NE(form().lnhr3.x2(), hrX);
    } else {
        EXPECT_EQ(form().lnsec.x2(), secX);
        EXPECT_EQ(form().lnsec.y2(), secY);
        EXPECT_EQ(form().lnhr3.x2(), hrX);
    }
    EXPECT_EQ(form().labtime.caption(), c.readoutChanges ? " 07:45:15 AM" : "before");
}

INSTANTIATE_TEST_SUITE_P(Paths, TickPath,
    testing::Values(PathCase { Mode::Elegent, false, true, false },
        PathCase { Mode::Normal, false, true, false }, PathCase { Mode::Digital, false, false, true },
        PathCase { Mode::Elegent, true, false, false }, PathCase { Mode::Normal, true, false, false },
        PathCase { Mode::Digital, true, false, false }));

class Tick : public clocktest::ClockWindowTest { };

// The style the tick draws is the checked one: Normal keeps the tail hidden
// and draws the diamond, Elegent shows the tail and draws the kite.
TEST_F(Tick, DrawsTheCheckedStyle)
{
    start(at(7, 30, 0));
    form().lnsect1.setVisible(false);
    form().lnsect2.setVisible(false);
    form().mnumodal2.setChecked(false);
    form().mnumodal1.setChecked(true);
    tick(at(0, 0, 0));
    EXPECT_FALSE(form().lnsect1.visible());
    EXPECT_NEAR(form().lnmin1.y1(), form().centy - 2.7, 1e-4); // the diamond's tip
    form().mnumodal1.setChecked(false);
    form().mnumodal2.setChecked(true);
    tick(at(0, 0, 1));
    EXPECT_TRUE(form().lnsect1.visible());
    EXPECT_NEAR(form().lnmin3.y2(), form().centy - 2.8, 1e-4); // the kite's tip
}

TEST_F(Tick, LeavesAFrozenTimeRowAsTheUserSetIt)
{
    start(at(7, 30, 0));
    form().timelive = false;
    form().txthrt.setText("9");
    form().txtmint.setText("5");
    form().txtsect.setText("0");
    form().txtampmt.setText("PM");
    tick(at(7, 30, 1));
    EXPECT_EQ(form().txthrt.text(), "9");
    EXPECT_EQ(form().txtmint.text(), "5");
    EXPECT_EQ(form().txtsect.text(), "0");
    EXPECT_EQ(form().txtampmt.text(), "PM");
    // The hands still follow the clock, not the edited row.
    EXPECT_EQ(form().cursec, 1);
    EXPECT_NEAR(form().lnsec.x2(), form().centx + 3 * std::sin(3.1415926535 / 30), 1e-4);
}

// The readout on the twelve-hour clock with two-digit fields.
TEST_F(Tick, DigitalReadoutText)
{
    start(at(7, 30, 0));
    form().mnuanl.setChecked(false);
    form().mnudig.setChecked(true);
    const struct {
        QDateTime now;
        const char* text;
    } cases[] = {
        { at(19, 5, 9), " 07:05:09 PM" },
        { at(0, 0, 1), " 12:00:01 AM" },
        { at(12, 0, 0), " 12:00:00 PM" },
        { at(11, 59, 59), " 11:59:59 AM" },
        { at(23, 59, 59, 999), " 11:59:59 PM" },
    };
    for (const auto& c : cases) {
        tick(c.now);
        EXPECT_EQ(form().labtime.caption(), c.text) << c.now.toString().toStdString();
    }
}

// In digital mode the readout is rewritten when the second changes and only
// then: a second tick inside the same second (the timer re-armed after the
// clock was set) leaves it as it is.
TEST_F(Tick, DigitalReadoutFollowsEachSecond)
{
    start(at(7, 30, 0));
    form().mnuanl.setChecked(false);
    form().mnudig.setChecked(true);
    tick(at(7, 30, 1, 5));
    EXPECT_EQ(form().labtime.caption(), " 07:30:01 AM");
    const float width = form().labtime.width();
    tick(at(7, 30, 1, 700));
    EXPECT_EQ(form().labtime.caption(), " 07:30:01 AM");
    EXPECT_EQ(form().labtime.width(), width);
    tick(at(7, 30, 2, 5));
    EXPECT_EQ(form().labtime.caption(), " 07:30:02 AM");
}

class ReadoutOnACreepingClock : public clocktest::CreepingClockTest { };

// The readout and the time row come from the same reading as the hands, even
// on a clock that moves between readings.
TEST_F(ReadoutOnACreepingClock, ComesFromTheTicksOneReading)
{
    start(at(11, 59, 0));
    form().mnuanl.setChecked(false);
    form().mnudig.setChecked(true);
    tick(at(11, 59, 59, 999));
    EXPECT_EQ(form().curhr, 11);
    EXPECT_EQ(form().labtime.caption(), " 11:59:59 AM");
    EXPECT_EQ(form().txtampmt.text(), "AM");
}

}
