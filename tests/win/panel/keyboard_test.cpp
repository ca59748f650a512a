// The settings panel and the About window from the keyboard alone: Up and
// Down in a field step it as its row's up-down would, Tab follows the
// design's order, Escape closes the panel as Cancel and About as Bye.

#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using clocktest::at;
using paneltest::PanelTest;

// Sends key presses to the settings panel and the About window, and checks what they change in the
// fields, the window and the requests made to the fake setter. Keyboard brings the clock to a
// known time with the panel open, and ArrowKeys runs one test body over a table of the eight
// fields. The other tests cover the ends of a range, Apply after steps by key, the order of Tab,
// and Escape.
class Keyboard : public PanelTest {
protected:
    // Started at 7:30:00, ticked once: the time row shows 7:30:1 AM, the
    // alarm row the start-up time, 7:30:0 AM.
    void SetUp() override
    {
        begin(at(7, 30, 0));
        form().tmalm.click();
    }

    // Sends the key to the control's own widget, where press() sends it to the window, and
    // processes pending events before the caller checks.
    static void key(forms::Control& control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&control.widget(), key, modifiers);
        QApplication::processEvents();
    }
};

struct FieldStep {
    const char* name;
    // A pointer to member, because the table is built before any window exists; the test applies
    // it to the form of its own run.
    forms::TextBox frmclock::*field;
    std::size_t index; // in fields()
    const char* before;
    const char* up; // after Up
    // One below the start unless the range ends there: 7 goes to 8, 7 and 6, but an alarm second
    // of 0 goes to 1, 0 and stays 0.
    const char* down; // after Up, Down, Down
};

class ArrowKeys : public Keyboard, public testing::WithParamInterface<FieldStep> { };

TEST_P(ArrowKeys, StepTheFieldWithTheFocusAndNoOther)
{
    const FieldStep& step = GetParam();
    forms::TextBox& field = form().*step.field;
    select(field);
    ASSERT_EQ(field.text(), step.before);
    auto others = fields();

    key(field, Qt::Key_Up);
    EXPECT_EQ(field.text(), step.up);
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Down);
    EXPECT_EQ(field.text(), step.down);
    // Only this field moved.
    auto now = fields();
    // Blanked in both lists, so that the comparison covers the other seven fields.
    now[step.index] = others[step.index] = QString();
    EXPECT_EQ(now, others);
    EXPECT_TRUE(field.widget().hasFocus()) << "the focus stays in the field";
}

INSTANTIATE_TEST_SUITE_P(Fields, ArrowKeys,
    testing::Values(FieldStep { "TimeHour", &frmclock::txthrt, 0, "7", "8", "6" },
        FieldStep { "TimeMinute", &frmclock::txtmint, 1, "30", "31", "29" },
        FieldStep { "TimeSecond", &frmclock::txtsect, 2, "1", "2", "0" },
        FieldStep { "TimeAmPm", &frmclock::txtampmt, 3, "AM", "PM", "AM" },
        FieldStep { "AlarmHour", &frmclock::txthra, 4, "7", "8", "6" },
        FieldStep { "AlarmMinute", &frmclock::txtmina, 5, "30", "31", "29" },
        FieldStep { "AlarmSecond", &frmclock::txtseca, 6, "0", "1", "0" },
        FieldStep { "AlarmAmPm", &frmclock::txtampmal, 7, "AM", "PM", "AM" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyboard, ArrowKeysStopAtTheEndsOfTheRange)
{
    select(form().txthra);
    // Five steps take 7 to 12; the remaining three must neither pass 12 nor wrap to 1.
    for (int i = 0; i < 8; ++i)
        key(form().txthra, Qt::Key_Up);
    EXPECT_EQ(form().txthra.text(), "12");
    select(form().txtampmal);
    key(form().txtampmal, Qt::Key_Down);
    EXPECT_EQ(form().txtampmal.text(), "AM");
}

TEST_F(Keyboard, ATimeFieldSteppedByKeysIsWhatApplySets)
{
    // Selecting the minute halts the whole time row, so the second stays at 1 from the first tick
    // and Apply asks for 7:32:01, although the clock has reached 7:30:02.
    select(form().txtmint);
    key(form().txtmint, Qt::Key_Up);
    key(form().txtmint, Qt::Key_Up);
    tick(at(7, 30, 2)); // the row no longer follows the clock
    EXPECT_EQ(form().txtmint.text(), "32");
    ASSERT_TRUE(form().cmdapply.enabled());
    form().cmdapply.click();
    ASSERT_EQ(setter.requests().size(), 1u);
    EXPECT_EQ(setter.requests()[0], QTime(7, 32, 1));
}

TEST_F(Keyboard, TabVisitsTheFieldsAndUpDownsInTheDesignsOrder)
{
    frmclock& f = form();
    const std::vector<const forms::Control*> design { &f.txthrt, &f.txtmint, &f.txtsect, &f.txthra,
        &f.txtmina, &f.txtseca, &f.updntm, &f.updnal, &f.txtampmt, &f.txtampmal };
    select(f.txthrt);
    std::vector<const forms::Control*> visited { &f.txthrt };
    // Focus stops outside the list are passed over. The limit of 30 ends the loop when Tab does
    // not reach all ten controls.
    for (int i = 0; i < 30 && visited.size() < design.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        for (const forms::Control* control : design) {
            if (&control->widget() == QApplication::focusWidget() && control != visited.back())
                visited.push_back(control);
        }
    }
    EXPECT_EQ(visited, design);
}

TEST_F(Keyboard, EscapeClosesThePanelAsCancelFromAnyControl)
{
    for (forms::Control* from :
        std::vector<forms::Control*> { &form().txtsect, &form().updnal, &form().cmdOK }) {
        form().tmalm.click();
        from->setFocus();
        QApplication::processEvents();
        if (from == &form().txtsect)
            key(form().txtsect, Qt::Key_Up); // a pending time edit: Cancel sets no clock
        key(*from, Qt::Key_Escape);
        EXPECT_FALSE(form().frSettings.visible()) << "from " << from->widget().metaObject()->className();
        EXPECT_TRUE(form().mnusettings.enabled());
        EXPECT_TRUE(form().timelive);
        EXPECT_EQ(form().height(), 6495);
    }
    EXPECT_TRUE(setter.requests().empty());
}

TEST_F(Keyboard, EscapeWithThePanelClosedDoesNothing)
{
    // SetUp left the panel open, so it is closed first.
    form().cmdcancel.click();
    form().mnudig.click();
    form().setHeight(3000); // Cancel would set 1665
    QTest::keyClick(&form().window(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(form().height(), 3000);
    EXPECT_TRUE(form().mnudig.checked());
}

TEST_F(Keyboard, EscapeClosesAboutAsBye)
{
    bool closedByEscape = false;
    throughAbout([&](frmabout& about) {
        about.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about.window()));
        QTest::keyClick(&about.window(), Qt::Key_Escape);
        QApplication::processEvents();
        // Read before the callback returns: throughAbout then clicks Bye on a window still loaded,
        // and its closing would no longer show what Escape did.
        closedByEscape = !about.loaded();
    });
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(runtime.activeForm(), &form());
}

}
