// The settings panel: selecting a field, stepping it, setting the clock from
// the time row, the alarm row, the buttons and the window's sizes.

#include "panel_fixture.h"

#include <gtest/gtest.h>

namespace {

using clocktest::at;
using paneltest::PanelTest;

class Panel : public PanelTest {
protected:
    void SetUp() override
    {
        begin(at(7, 30, 0));
        form().tmalm.click();
    }
};

TEST_F(Panel, OpeningDisablesSettingsAndApplyAndShrinksTheWindow)
{
    EXPECT_TRUE(form().frSettings.visible());
    EXPECT_FALSE(form().mnusettings.enabled());
    EXPECT_FALSE(form().cmdapply.enabled());
    EXPECT_TRUE(form().timelive);
    EXPECT_EQ(form().width(), 3480);
    EXPECT_EQ(form().height(), 3810);
    // The time row follows the clock while the panel is open; the hands stand still.
    const float secondHand = form().lnsec.x2();
    tick(at(7, 30, 5));
    EXPECT_EQ(form().txtsect.text(), "5");
    EXPECT_EQ(form().lnsec.x2(), secondHand);
}

TEST_F(Panel, SteppingBeforeAnyFieldIsSelectedChangesNoField)
{
    const auto before = fields();
    for (forms::UpDown* updown : { &form().updntm, &form().updnal }) {
        arrow(*updown, true);
        arrow(*updown, true);
        arrow(*updown, false);
        updown->stepUp();
    }
    EXPECT_EQ(fields(), before);
    EXPECT_TRUE(form().timelive);
    EXPECT_FALSE(form().cmdapply.enabled());
}

TEST_F(Panel, SteppingWritesTheSelectedFieldOnly)
{
    select(form().txtseca); // alarm second: "0", from the start time
    arrow(form().updnal, true);
    arrow(form().updnal, true);
    EXPECT_EQ(form().txtseca.text(), "2");
    arrow(form().updnal, false);
    EXPECT_EQ(form().txtseca.text(), "1");
    EXPECT_EQ(form().txthra.text(), "7");
    EXPECT_EQ(form().txtmina.text(), "30");
    // No step below the range's end, and no wrap.
    select(form().txtmina);
    for (int i = 0; i < 40; ++i)
        form().updnal.stepUp();
    EXPECT_EQ(form().txtmina.text(), "59");
}

// Selecting a field whose range clamps the up-down's value (45 becomes 12 for
// an hour, 2 for AM/PM) writes nothing but the field's own value.
struct AfterMinute {
    const char* name;
    bool timeRow;
    int field; // 0 hour, 3 AM/PM
};

void PrintTo(const AfterMinute& c, std::ostream* os) { *os << c.name; }

class FieldAfterMinute : public Panel, public ::testing::WithParamInterface<AfterMinute> { };

TEST_P(FieldAfterMinute, WritesNothingButItsOwnValue)
{
    const AfterMinute& c = GetParam();
    frmclock& f = form();
    forms::TextBox* row[] = { &f.txthrt, &f.txtmint, &f.txtsect, &f.txtampmt };
    forms::TextBox* alarm[] = { &f.txthra, &f.txtmina, &f.txtseca, &f.txtampmal };
    forms::TextBox** fieldsOf = c.timeRow ? row : alarm;
    forms::UpDown& updown = c.timeRow ? f.updntm : f.updnal;

    enter(*fieldsOf[1], updown, 45);
    const auto before = fields();
    select(*fieldsOf[c.field]);
    EXPECT_EQ(fields(), before) << "a clamped value went into a field";
    EXPECT_EQ(fieldsOf[1]->text(), "45");
    // The up-down now starts from the field's own value.
    EXPECT_EQ(updown.value(), c.field == 0 ? 7 : 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, FieldAfterMinute,
    ::testing::Values(AfterMinute { "TimeHour", true, 0 }, AfterMinute { "TimeAmPm", true, 3 },
        AfterMinute { "AlarmHour", false, 0 }, AfterMinute { "AlarmAmPm", false, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panel, OnlyExactlyAmCountsAsTheMorning)
{
    const struct {
        const char* text;
        int value;
    } cases[] = { { "AM", 1 }, { "PM", 2 }, { "am", 2 }, { "", 2 }, { "A", 2 } };
    for (const auto& c : cases) {
        form().txtampmal.setText(QString::fromLatin1(c.text));
        select(form().txtmina); // leave the field, so that selecting it is a new visit
        select(form().txtampmal);
        EXPECT_EQ(form().updnal.value(), c.value) << '"' << c.text << '"';
    }
    // "am" gives 2; the next step down writes "AM".
    form().txtampmal.setText("am");
    select(form().txtmina);
    select(form().txtampmal);
    EXPECT_EQ(form().txtampmal.text(), "am");
    form().updnal.stepDown();
    EXPECT_EQ(form().txtampmal.text(), "AM");
    form().updnal.stepUp();
    EXPECT_EQ(form().txtampmal.text(), "PM");
}

TEST_F(Panel, SelectingATimeFieldStartsAnEditAnAlarmFieldDoesNot)
{
    select(form().txthra);
    EXPECT_TRUE(form().timelive);
    EXPECT_FALSE(form().cmdapply.enabled());
    select(form().txtmint);
    EXPECT_FALSE(form().timelive);
    EXPECT_TRUE(form().cmdapply.enabled());
    // The time row now holds the user's edit, not the clock.
    form().updntm.stepUp();
    tick(at(7, 30, 7));
    EXPECT_EQ(form().txtmint.text(), "31");
    EXPECT_EQ(form().txtsect.text(), "1");
}

TEST_F(Panel, EverySelectionLeavesOneFlagPerRow)
{
    frmclock& f = form();
    forms::TextBox* order[] = { &f.txthrt, &f.txthra, &f.txtmint, &f.txtampmal, &f.txtsect, &f.txtmina,
        &f.txtampmt, &f.txtseca, &f.txthrt, &f.txthra };
    for (forms::TextBox* field : order) {
        select(*field);
        const int time = f.seltmhr + f.seltmmin + f.seltmsec + f.seltmampm;
        const int alarm = f.selalhr + f.selalmin + f.selalsec + f.selalampm;
        EXPECT_LE(time, 1);
        EXPECT_LE(alarm, 1);
    }
    EXPECT_TRUE(f.seltmhr);
    EXPECT_TRUE(f.selalhr);
}

// The time row as the user leaves it, and the time of day the clock is set to.
struct TimeRow {
    int hour, minute, second;
    bool pm;
    QTime expected;
};

void PrintTo(const TimeRow& r, std::ostream* os)
{
    *os << r.hour << ':' << r.minute << ':' << r.second << (r.pm ? " PM" : " AM");
}

class ApplyTimeRow : public Panel, public ::testing::WithParamInterface<TimeRow> { };

TEST_P(ApplyTimeRow, SetsTheClockOnTheTwentyFourHourClock)
{
    const TimeRow& r = GetParam();
    enter(form().txthrt, form().updntm, r.hour);
    enter(form().txtmint, form().updntm, r.minute);
    enter(form().txtsect, form().updntm, r.second);
    enter(form().txtampmt, form().updntm, r.pm ? 2 : 1);
    form().cmdapply.click();

    ASSERT_EQ(setter.requests().size(), 1u);
    EXPECT_EQ(setter.requests()[0], r.expected);
    EXPECT_TRUE(boxes.empty()) << boxes.front().prompt;
    // The date is left alone; the panel stays open, Apply is used up.
    EXPECT_EQ(clock.now().date(), at(0, 0, 0).date());
    EXPECT_TRUE(form().frSettings.visible());
    EXPECT_FALSE(form().cmdapply.enabled());
}

INSTANTIATE_TEST_SUITE_P(Rows, ApplyTimeRow,
    ::testing::Values(TimeRow { 12, 30, 0, false, QTime(0, 30, 0) },
        TimeRow { 12, 30, 0, true, QTime(12, 30, 0) }, TimeRow { 7, 5, 9, true, QTime(19, 5, 9) },
        TimeRow { 11, 59, 59, true, QTime(23, 59, 59) }, TimeRow { 1, 0, 0, false, QTime(1, 0, 0) }),
    [](const auto& info) {
        const TimeRow& r = info.param;
        return "At" + std::to_string(r.hour) + "_" + std::to_string(r.minute) + "_" + std::to_string(r.second)
            + (r.pm ? "PM" : "AM");
    });

TEST_F(Panel, AfterApplyTheTimeRowFollowsTheClockAgain)
{
    enter(form().txthrt, form().updntm, 9);
    form().cmdapply.click();
    ASSERT_EQ(setter.requests().size(), 1u);
    EXPECT_TRUE(form().timelive);
    EXPECT_TRUE(form().seltmhr); // the flag stays

    // Stepping still writes the hour, but only until the next tick.
    form().updntm.stepUp();
    EXPECT_EQ(form().txthrt.text(), "10");
    EXPECT_FALSE(form().cmdapply.enabled());
    clock.advance(1000);
    form().Timer1.fire();
    EXPECT_EQ(form().txthrt.text(), "9"); // the clock was set to 9:30:01 AM
    EXPECT_EQ(form().txtsect.text(), "2");

    // Apply comes back only with a new selection of a time field.
    select(form().txthra);
    EXPECT_FALSE(form().cmdapply.enabled());
    select(form().txtsect);
    EXPECT_TRUE(form().cmdapply.enabled());
}

TEST_F(Panel, ARefusalIsShownWithTheSystemsReasonAndNothingElseChanges)
{
    setter.refuseWith("Automatic time synchronization is enabled");
    enter(form().txthrt, form().updntm, 9);
    form().cmdapply.click();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].prompt.contains("Automatic time synchronization is enabled")) << boxes[0].prompt;
    EXPECT_TRUE(boxes[0].prompt.contains("not set")) << boxes[0].prompt;
    EXPECT_EQ(clock.now().time().hour(), 7) << "the clock moved although the setter refused";
    // The program carries on with the panel as Apply leaves it.
    EXPECT_TRUE(form().frSettings.visible());
    EXPECT_FALSE(form().cmdapply.enabled());
    EXPECT_TRUE(form().timelive);

    // OK with a new edit: the panel closes and the refusal is shown again.
    enter(form().txtmint, form().updntm, 45);
    form().cmdOK.click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].prompt.contains("Automatic time synchronization is enabled"));
    EXPECT_FALSE(form().frSettings.visible());
    EXPECT_TRUE(form().mnusettings.enabled());
}

// A time service that takes its time (a password dialog, a busy daemon):
// the window goes on, the answer is shown when it comes.
TEST_F(Panel, WhileTheAnswerIsAwaitedTheWindowTicksAndNoSecondRequestStarts)
{
    setter.holdAnswers();
    enter(form().txthrt, form().updntm, 9);
    form().cmdapply.click();
    ASSERT_EQ(setter.asked().size(), 1u);
    EXPECT_EQ(setter.asked()[0].wanted, at(9, 30, 1));
    EXPECT_EQ(setter.asked()[0].asked, at(7, 30, 1));
    // The reading the row was edited from goes with it: its offset says
    // which of a repeated hour's times the row means.
    EXPECT_EQ(setter.asked()[0].shownFrom, at(7, 30, 1));
    EXPECT_FALSE(form().cmdOK.enabled());
    EXPECT_FALSE(form().cmdapply.enabled());

    // Ticks go on and the time row follows the clock again.
    tick(at(7, 30, 5));
    EXPECT_EQ(form().txthrt.text(), "7");
    EXPECT_EQ(form().txtsect.text(), "5");

    // A new edit waits for the answer before it can be applied or OK'd.
    enter(form().txtmint, form().updntm, 45);
    EXPECT_FALSE(form().cmdapply.enabled());
    form().cmdapply.click();
    form().cmdOK.click();
    EXPECT_EQ(setter.asked().size(), 1u);
    EXPECT_TRUE(form().frSettings.visible());

    setter.answerHeld();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form().cmdOK.enabled());
    EXPECT_TRUE(form().cmdapply.enabled()) << "the edit made meanwhile cannot be applied";
    // Set as of when the service acted, not stale by the wait.
    EXPECT_EQ(clock.now(), at(9, 30, 5));

    form().cmdapply.click();
    ASSERT_EQ(setter.asked().size(), 2u);
    EXPECT_EQ(setter.asked()[1].wanted.time(), QTime(7, 45, 5));
}

struct LateRefusal {
    const char* name;
    bool unknown;
    const char* outcome;
};

void PrintTo(const LateRefusal& c, std::ostream* os) { *os << c.name; }

class LateAnswer : public Panel, public ::testing::WithParamInterface<LateRefusal> { };

TEST_P(LateAnswer, IsShownWhenItComesSayingWhatIsKnown)
{
    setter.holdAnswers();
    enter(form().txthrt, form().updntm, 9);
    form().cmdapply.click();
    tick(at(7, 30, 2));
    EXPECT_TRUE(boxes.empty());

    setter.refuseWith("The reason", GetParam().unknown);
    setter.answerHeld();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, QString(GetParam().outcome) + "\n\nThe reason");
    EXPECT_TRUE(form().cmdOK.enabled());
    EXPECT_FALSE(form().cmdapply.enabled());
}

INSTANTIATE_TEST_SUITE_P(Refusals, LateAnswer,
    ::testing::Values(LateRefusal { "Refused", false, "The clock was not set." },
        LateRefusal { "NoReply", true, "It is not known whether the clock was set." }),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel closes the panel; it cannot take back a request the system holds.
TEST_F(Panel, AnAnswerAwaitedAcrossCancelAndReopenStillComes)
{
    setter.holdAnswers();
    enter(form().txthrt, form().updntm, 9);
    form().cmdapply.click();
    form().cmdcancel.click();
    EXPECT_FALSE(form().frSettings.visible());
    form().tmalm.click();
    EXPECT_FALSE(form().cmdOK.enabled());
    EXPECT_FALSE(form().cmdapply.enabled());

    setter.answerHeld();
    EXPECT_TRUE(form().cmdOK.enabled());
    EXPECT_FALSE(form().cmdapply.enabled());
    EXPECT_EQ(setter.asked().size(), 1u);
}

TEST_F(Panel, NoBoxWhenTheClockIsSet)
{
    enter(form().txthrt, form().updntm, 9);
    form().cmdOK.click();
    EXPECT_EQ(setter.requests().size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

// OK sets the clock only while a time edit is pending: a time field was
// selected since the panel opened or since the last Apply.
struct OkCase {
    const char* name;
    std::function<void(PanelTest&, frmclock&)> before;
    std::size_t requests;
};

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class OkButton : public Panel, public ::testing::WithParamInterface<OkCase> { };

TEST_P(OkButton, SetsTheClockOnlyForAPendingTimeEdit)
{
    GetParam().before(*this, form());
    form().cmdOK.click();
    EXPECT_EQ(setter.requests().size(), GetParam().requests);
    EXPECT_FALSE(form().frSettings.visible());
    EXPECT_TRUE(form().mnusettings.enabled());
    EXPECT_TRUE(form().timelive);
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OkButton,
    ::testing::Values(OkCase { "NothingSelected", [](PanelTest&, frmclock&) {}, 0 },
        OkCase { "OnlyTheAlarmChanged",
            [](PanelTest& t, frmclock& f) {
                t.enter(f.txtmina, f.updnal, 45);
                f.optalmon.setValue(true);
            },
            0 },
        OkCase { "TimeFieldSelected", [](PanelTest& t, frmclock& f) { t.select(f.txtsect); }, 1 },
        OkCase { "AppliedAlready",
            [](PanelTest& t, frmclock& f) {
                t.enter(f.txthrt, f.updntm, 9);
                f.cmdapply.click();
            },
            1 },
        OkCase { "EditedAgainAfterApply",
            [](PanelTest& t, frmclock& f) {
                t.enter(f.txthrt, f.updntm, 9);
                f.cmdapply.click();
                t.select(f.txtmint);
            },
            2 },
        OkCase { "EditCancelledThenReopened",
            [](PanelTest& t, frmclock& f) {
                t.select(f.txthrt);
                f.cmdcancel.click();
                f.tmalm.click();
            },
            0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panel, OkAfterOnlyTheAlarmChangedLeavesTheClockAndKeepsTheAlarm)
{
    enter(form().txtmina, form().updnal, 31);
    form().optalmon.setValue(true);
    form().cmdOK.click();
    EXPECT_TRUE(setter.requests().empty());
    EXPECT_EQ(form().txtmina.text(), "31");
    EXPECT_TRUE(form().optalmon.value());
    // And the alarm fires at its time.
    tick(at(7, 31, 0));
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Alarm");
}

TEST_F(Panel, CancelKeepsTheAlarmAndSetsNoClock)
{
    enter(form().txthra, form().updnal, 8);
    form().optalmon.setValue(true);
    enter(form().txtsect, form().updntm, 40);
    form().cmdcancel.click();

    EXPECT_TRUE(setter.requests().empty());
    EXPECT_EQ(form().txthra.text(), "8");
    EXPECT_TRUE(form().optalmon.value());
    EXPECT_FALSE(form().optalmoff.value());
    EXPECT_TRUE(form().mnusettings.enabled());
    EXPECT_FALSE(form().frSettings.visible());

    // Reopened: the time row follows the clock again and Apply is disabled.
    form().tmalm.click();
    tick(at(7, 30, 9));
    EXPECT_EQ(form().txtsect.text(), "9");
    EXPECT_FALSE(form().cmdapply.enabled());
}

TEST_F(Panel, SelectionSurvivesAReopenAndActivationClearsIt)
{
    select(form().txtmina); // alarm minute: 30
    form().cmdcancel.click();
    form().tmalm.click();
    form().updnal.stepUp();
    EXPECT_EQ(form().txtmina.text(), "31") << "the alarm field selected last did not follow the up-down";

    form().cmdcancel.click();
    throughAbout({}); // the clock window is activated again when About closes
    form().tmalm.click();
    const auto before = fields();
    form().updnal.stepUp();
    form().updntm.stepUp();
    EXPECT_EQ(fields(), before);
    const frmclock& f = form();
    EXPECT_FALSE(f.seltmhr || f.seltmmin || f.seltmsec || f.seltmampm);
    EXPECT_FALSE(f.selalhr || f.selalmin || f.selalsec || f.selalampm);
}

// The window's size after closing the panel is the one its mode gives.
struct Closing {
    const char* name;
    bool digital;
    void (frmclock::*close)();
    float height;
};

void PrintTo(const Closing& c, std::ostream* os) { *os << c.name; }

class ClosingSize : public PanelTest, public ::testing::WithParamInterface<Closing> { };

TEST_P(ClosingSize, FollowsTheMode)
{
    begin();
    if (GetParam().digital)
        form().mnudig.click();
    form().tmalm.click();
    ASSERT_EQ(form().width(), 3480);
    ASSERT_EQ(form().height(), 3810);
    (form().*GetParam().close)();
    EXPECT_EQ(form().width(), 5175);
    EXPECT_EQ(form().height(), GetParam().height);
    EXPECT_FALSE(form().frSettings.visible());
}

INSTANTIATE_TEST_SUITE_P(Modes, ClosingSize,
    ::testing::Values(Closing { "AnalogOk", false, &frmclock::cmdOK_Click, 6495 },
        Closing { "AnalogCancel", false, &frmclock::cmdcancel_Click, 6495 },
        Closing { "DigitalOk", true, &frmclock::cmdOK_Click, 1665 },
        Closing { "DigitalCancel", true, &frmclock::cmdcancel_Click, 1665 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panel, ButtonsWorkByMouseAndTabReachesTheFields)
{
    // Tab from OK onwards: the option buttons, then the time row's hour field.
    form().cmdOK.setFocus();
    QApplication::processEvents();
    for (int i = 0; i < 4 && !form().txthrt.widget().hasFocus(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(form().txthrt.widget().hasFocus());
    EXPECT_TRUE(form().seltmhr);
    EXPECT_FALSE(form().timelive);
    EXPECT_TRUE(form().cmdapply.enabled());

    arrow(form().updntm, true);
    EXPECT_EQ(form().txthrt.text(), "8");
    QTest::mouseClick(&form().cmdapply.widget(), Qt::LeftButton);
    ASSERT_EQ(setter.requests().size(), 1u);
    EXPECT_EQ(setter.requests()[0], QTime(8, 30, 1));
    // Apply lost the focus when it was disabled: no field was selected by that.
    EXPECT_TRUE(form().timelive);
    EXPECT_FALSE(form().cmdapply.enabled());

    QTest::mouseClick(&form().cmdOK.widget(), Qt::LeftButton);
    EXPECT_EQ(setter.requests().size(), 1u);
    EXPECT_FALSE(form().frSettings.visible());
}

// The row's date is the date of the reading it shows: an edit begun just
// before midnight and applied just after it sets the day it began, not the
// next one.
TEST_F(PanelTest, AnEditAcrossMidnightSetsTheDayItBegan)
{
    begin(at(23, 59, 49));
    form().tmalm.click();
    select(form().txtsect);
    const QDateTime afterMidnight(QDate(2026, 3, 2), QTime(0, 0, 5), Qt::LocalTime);
    tick(afterMidnight);
    EXPECT_EQ(form().txthrt.text(), "11");
    form().cmdapply.click();

    ASSERT_EQ(setter.asked().size(), 1u);
    EXPECT_EQ(setter.asked()[0].wanted, at(23, 59, 50));
    EXPECT_EQ(setter.asked()[0].asked, afterMidnight);
    EXPECT_EQ(clock.now(), at(23, 59, 50));
}

// The time row is filled at load: an Apply before the first tick asks for
// the time of the load, not for the design's placeholder.
TEST_F(PanelTest, ApplyBeforeTheFirstTickAsksForTheTimeOfTheLoad)
{
    start(at(7, 30, 25, 400));
    form().window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form().window()));
    form().tmalm.click();
    select(form().txtsect);
    form().cmdapply.click();

    ASSERT_EQ(setter.asked().size(), 1u);
    EXPECT_EQ(setter.asked()[0].wanted, at(7, 30, 25));
    EXPECT_TRUE(boxes.empty());
}

}
