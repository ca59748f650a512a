// The mode and style menus, their shortcut keys and the right-click pop-up.

#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using clocktest::at;
using paneltest::PanelTest;

// Runs the menu commands, their function keys and mouse presses, and checks the state they leave
// in the clock window. MenuCommand takes a starting mode and style plus one command; its test
// derives the expected state from these three values and compares flags, sizes, visible parts and
// drawn pixels with it. Menus covers sequences of commands and keys, among them keys that a
// disabled menu must ignore. RightClick lets a function from its table prepare the window and
// choose a point, presses there and reads the pop-ups the fixture recorded.
enum class Command { Analog, Digital, Normal, Elegent };

struct MenuCase {
    bool digitalBefore;
    bool normalBefore;
    Command command;
};

// Builds the test's name from the state and the command: { true, false, Digital } gives
// "DigitalElegentThenDigital". GoogleTest needs the names in a suite to be unique.
std::string caseName(const ::testing::TestParamInfo<MenuCase>& info)
{
    // Indexed by the value of Command, so both must keep the same order.
    static const char* const commands[] = { "Analog", "Digital", "Normal", "Elegent" };
    const MenuCase& c = info.param;
    return std::string(c.digitalBefore ? "Digital" : "Analog") + (c.normalBefore ? "Normal" : "Elegent")
        + "Then" + commands[static_cast<int>(c.command)];
}

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << caseName(::testing::TestParamInfo<MenuCase>(c, 0));
}

class MenuCommand : public PanelTest, public ::testing::WithParamInterface<MenuCase> {
protected:
    void SetUp() override
    {
        begin(at(7, 30, 0));
        // The window starts in analog mode with the "Elegent" style, so only the other settings
        // need a click. The style comes first because digital mode disables the Style menu.
        if (GetParam().normalBefore)
            form().mnumodal1.click();
        if (GetParam().digitalBefore)
            form().mnudig.click();
        // Installed after the clicks above, so that only circles drawn from here on are counted. A
        // circle centred within 1 cm of the clock's centre belongs to the hub; any other, such as
        // the dot at twelve, 3.6 cm away, counts as a dot.
        form().oncircle = [this](float x, float y, float) {
            const bool atCentre = std::hypot(x - form().centx, y - form().centy) < 1;
            atCentre ? ++hubCircles : ++dots;
        };
    }

    forms::Menu& item(Command command)
    {
        switch (command) {
        case Command::Analog:
            return form().mnuanl;
        case Command::Digital:
            return form().mnudig;
        case Command::Normal:
            return form().mnumodal1;
        case Command::Elegent:
            break;
        }
        return form().mnumodal2;
    }

    // A pixel of the background image at a point in centimetres.
    QRgb imageAt(double x, double y) const
    {
        // 37.8 pixels to the centimetre: the dot 3.6 cm above the centre lies about 136 pixels
        // above it.
        const double pixelsPerCm = 567.0 / 15.0;
        return const_cast<MenuCommand*>(this)->form().image().pixel(
            int(std::lround(x * pixelsPerCm)), int(std::lround(y * pixelsPerCm)));
    }

    // The distance of the minute hand's third line's far end from the centre:
    // the tip (2.8 cm) in "Elegent", the short tail (0.6 cm) in "Normal".
    double minuteLineReach()
    {
        const frmclock& f = form();
        return std::hypot(f.lnmin3.x2() - f.centx, f.lnmin3.y2() - f.centy);
    }

    int hubCircles = 0;
    int dots = 0;
};

TEST_P(MenuCommand, LeavesTheStateItsTableGives)
{
    const MenuCase& c = GetParam();
    frmclock& f = form();
    const float sizeBefore[] = { f.width(), f.height() };
    const float secondHandBefore[] = { f.lnsec.x2(), f.lnsec.y2() };
    // The colour of a corner pixel before the command, against which the dot and the hub are
    // looked for afterwards.
    const QRgb background = f.image().pixel(2, 2);

    item(c.command).click();

    // A mode command decides the mode and keeps the style, and a style command does the reverse.
    // From { true, true }, Analog gives digital false and normal true; from { false, true },
    // Elegent gives false for both.
    const bool digital = c.command == Command::Digital || (c.digitalBefore && c.command != Command::Analog);
    const bool normal = c.command == Command::Normal || (c.normalBefore && c.command != Command::Elegent);
    // Exactly one mode and one style checked.
    EXPECT_NE(f.mnuanl.checked(), f.mnudig.checked());
    EXPECT_EQ(f.mnudig.checked(), digital);
    EXPECT_NE(f.mnumodal1.checked(), f.mnumodal2.checked());
    EXPECT_EQ(f.mnumodal1.checked(), normal);
    EXPECT_EQ(f.mnustyle.enabled(), !digital);
    EXPECT_TRUE(f.mnusettings.enabled());
    EXPECT_FALSE(f.frSettings.visible());

    // The window's size.
    if (c.command == Command::Analog) {
        EXPECT_EQ(f.width(), 5175);
        EXPECT_EQ(f.height(), 6495);
    } else if (c.command == Command::Digital) {
        EXPECT_EQ(f.width(), 5175);
        EXPECT_EQ(f.height(), 1665);
    } else {
        EXPECT_EQ(f.width(), sizeBefore[0]);
        EXPECT_EQ(f.height(), sizeBefore[1]);
    }

    // What is shown.
    EXPECT_EQ(f.labtime.visible(), digital);
    for (std::size_t k = 0; k < 12; ++k)
        EXPECT_EQ(f.labnum[k].visible(), !digital) << "labnum " << k;
    for (const forms::Line* hand :
        { &f.lnhr1, &f.lnhr2, &f.lnhr3, &f.lnhr4, &f.lnmin1, &f.lnmin2, &f.lnmin3, &f.lnmin4, &f.lnsec })
        EXPECT_EQ(hand->visible(), !digital);
    EXPECT_EQ(f.lnsect1.visible(), !digital && !normal);
    EXPECT_EQ(f.lnsect2.visible(), !digital && !normal);
    if (digital) {
        EXPECT_EQ(f.labtime.caption(), " 07:30:01 AM");
    }

    // What is drawn on the background: the dots, the hub, or nothing.
    const bool drawsDots = c.command == Command::Normal || c.command == Command::Analog;
    // Analog draws the hub again only when the style kept from before is "Elegent"; Digital draws
    // neither dots nor hub.
    const bool drawsHub = c.command == Command::Elegent || (c.command == Command::Analog && !normal);
    EXPECT_EQ(dots, drawsDots ? 60 : 0);
    EXPECT_EQ(hubCircles, drawsHub ? 18 : 0);
    // The counters tell what this command drew, the pixels what the image now holds, and the two
    // can differ. Elegent after Normal draws 18 hub circles and no dots, yet the dot at twelve is
    // still there from earlier.
    const bool dotsShown = !digital;
    const bool hubShown = !digital && !normal;
    EXPECT_EQ(imageAt(f.centx, f.centy - 3.6) != background, dotsShown) << "the dot at twelve";
    EXPECT_EQ(imageAt(f.centx, f.centy) != background, hubShown) << "the hub";

    // The mode commands leave the hands where they stood; the style commands
    // draw them in the new style.
    if (c.command == Command::Analog || c.command == Command::Digital) {
        EXPECT_EQ(f.lnsec.x2(), secondHandBefore[0]);
        EXPECT_EQ(f.lnsec.y2(), secondHandBefore[1]);
    } else {
        // These ends are newly calculated, hence the tolerance; the ends above must be the stored
        // values, untouched, and are compared exactly.
        EXPECT_NEAR(minuteLineReach(), normal ? 0.6 : 2.8, 1e-5);
    }
}

// The mode commands run from all four starting states, the style commands only from the two analog
// ones, since Style is disabled in digital mode.
INSTANTIATE_TEST_SUITE_P(Table, MenuCommand,
    ::testing::Values(MenuCase { false, false, Command::Analog }, MenuCase { false, true, Command::Analog },
        MenuCase { true, false, Command::Analog }, MenuCase { true, true, Command::Analog },
        MenuCase { false, false, Command::Digital }, MenuCase { false, true, Command::Digital },
        MenuCase { true, false, Command::Digital }, MenuCase { true, true, Command::Digital },
        MenuCase { false, false, Command::Normal }, MenuCase { false, true, Command::Normal },
        MenuCase { false, false, Command::Elegent }, MenuCase { false, true, Command::Elegent }),
    caseName);

class Menus : public PanelTest {
protected:
    void SetUp() override { begin(at(7, 30, 0)); }
};

TEST_F(Menus, DigitalThenAnalogBringsTheHandsBackAndTheTickMovesThem)
{
    form().mnumodal1.click();
    // Taken after the style command, which draws the hands anew; this is their place at 7:30:01,
    // and it must last until a tick arrives in analog mode.
    const float hand[] = { form().lnmin1.x1(), form().lnmin1.y1() };
    form().mnudig.click();
    tick(at(7, 45, 0)); // the readout moves, the hands do not
    EXPECT_EQ(form().labtime.caption(), " 07:45:00 AM");
    EXPECT_EQ(form().lnmin1.x1(), hand[0]);
    form().mnuanl.click();
    EXPECT_EQ(form().lnmin1.x1(), hand[0]);
    EXPECT_EQ(form().lnmin1.y1(), hand[1]);
    EXPECT_TRUE(form().mnumodal1.checked()) << "the style did not survive digital mode";
    EXPECT_FALSE(form().lnsect1.visible());
    tick(at(7, 45, 1));
    EXPECT_NE(form().lnmin1.x1(), hand[0]);
}

TEST_F(Menus, AnalogClosesAnOpenPanelThroughItsOwnItem)
{
    form().tmalm.click();
    // Opening the panel shrank the window to 3480 by 3810, so the handler has to bring back the
    // analog size as well as hide the frame.
    form().mnuanl_Click(); // what the item does, were it reachable
    EXPECT_FALSE(form().frSettings.visible());
    EXPECT_EQ(form().width(), 5175);
    EXPECT_EQ(form().height(), 6495);
}

TEST_F(Menus, FunctionKeysRunTheirItems)
{
    // The order matters. F2 comes before F1 because "Elegent" is already checked at the start,
    // both come before F4 because digital mode disables Style, and F5 comes last because the open
    // panel makes the function keys ineffective.
    press(Qt::Key_F2);
    EXPECT_TRUE(form().mnumodal1.checked());
    press(Qt::Key_F1);
    EXPECT_TRUE(form().mnumodal2.checked());
    press(Qt::Key_F4);
    EXPECT_TRUE(form().mnudig.checked());
    press(Qt::Key_F3);
    EXPECT_TRUE(form().mnuanl.checked());
    press(Qt::Key_F5);
    EXPECT_TRUE(form().frSettings.visible());
}

TEST_F(Menus, ShortcutsUnderADisabledMenuDoNothing)
{
    // Digital mode: Style is disabled, F1 and F2 do nothing, F3 still works.
    press(Qt::Key_F4);
    press(Qt::Key_F2);
    EXPECT_TRUE(form().mnumodal2.checked());
    EXPECT_FALSE(form().lnsect1.visible());
    press(Qt::Key_F3);
    EXPECT_TRUE(form().mnuanl.checked());
    EXPECT_TRUE(form().mnumodal2.checked());

    // The panel open: Settings is disabled, no key closes the panel behind it.
    press(Qt::Key_F5);
    ASSERT_TRUE(form().frSettings.visible());
    // Checked after each key, so that a failure names the key that caused it. F3, for one, would
    // run the command that closes the panel and resizes the window.
    for (Qt::Key key : { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5 }) {
        press(key);
        EXPECT_TRUE(form().frSettings.visible()) << QKeySequence(key).toString().toStdString();
        EXPECT_FALSE(form().mnusettings.enabled());
        EXPECT_EQ(form().width(), 3480);
        EXPECT_EQ(form().height(), 3810);
        EXPECT_TRUE(form().mnuanl.checked());
        EXPECT_TRUE(form().mnumodal2.checked());
    }
    // Escape is the panel's Cancel, so it is the one key that closes it.
    press(Qt::Key_Escape);
    EXPECT_FALSE(form().frSettings.visible());
    EXPECT_TRUE(form().mnusettings.enabled());
}

// A right press pops up the Settings menu when it lands on the window itself.
struct Press {
    const char* name;
    Qt::MouseButton button;
    // Called by the test once the window is running, so it can switch the mode or open the panel
    // before it returns the point, in inner-area pixels.
    std::function<QPoint(PanelTest&, frmclock&)> where;
    bool popup;
};

void PrintTo(const Press& p, std::ostream* os) { *os << p.name; }

class RightClick : public PanelTest, public ::testing::WithParamInterface<Press> {
protected:
    void SetUp() override { begin(at(7, 30, 0)); }
};

QPoint clearSpot(PanelTest&, frmclock&) { return { 6, 6 }; }

TEST_P(RightClick, PopsUpTheSettingsMenuOnlyOnTheWindowItself)
{
    const Press& p = GetParam();
    const QPoint at = p.where(*this, form());
    mouseAt(at, p.button);
    // Stops the test here on a wrong count, so that popups[0] below exists.
    ASSERT_EQ(popups.size(), p.popup ? 1u : 0u);
    if (p.popup) {
        // Compares pointers: the recorded pop-up must be the Settings menu's own QMenu, not one
        // with equal items.
        EXPECT_EQ(popups[0], form().mnusettings.items());
    }
}

INSTANTIATE_TEST_SUITE_P(Presses, RightClick,
    ::testing::Values(Press { "RightOnTheSurface", Qt::RightButton, clearSpot, true },
        Press { "LeftOnTheSurface", Qt::LeftButton, clearSpot, false },
        Press { "MiddleOnTheSurface", Qt::MiddleButton, clearSpot, false },
        Press { "RightOnTheHub", Qt::RightButton,
            [](PanelTest&, frmclock& f) {
                // The hub is painted on the window's background and is no control, so a press on
                // it still lands on the window; a numeral is a control and keeps the press.
                const double pixelsPerCm = 567.0 / 15.0;
                return QPoint(int(f.centx * pixelsPerCm), int(f.centy * pixelsPerCm));
            },
            true },
        Press { "RightOnANumeral", Qt::RightButton,
            [](PanelTest& t, frmclock& f) { return t.centreOf(f.labnum[2]); }, false },
        Press { "RightOnTheDigitalReadout", Qt::RightButton,
            [](PanelTest& t, frmclock& f) {
                // The readout is visible only in digital mode, so the mode is switched before its
                // centre is taken.
                f.mnudig.click();
                return t.centreOf(f.labtime);
            },
            false },
        Press { "RightInDigitalModeBesideTheReadout", Qt::RightButton,
            [](PanelTest&, frmclock& f) {
                f.mnudig.click();
                // QRect::right() is the last column inside the rectangle, so adding 3 lands clear
                // of the readout.
                return QPoint(int(f.labtime.pixelRect().right()) + 3, 5);
            },
            true },
        Press { "RightOnThePanel", Qt::RightButton,
            [](PanelTest&, frmclock& f) {
                // The frame shown by itself, with the menu enabled: the
                // press stays with the frame.
                f.frSettings.setVisible(true);
                return QPoint(100, 25);
            },
            false },
        Press { "RightBesideTheOpenPanel", Qt::RightButton,
            [](PanelTest&, frmclock& f) {
                // Settings is disabled while the panel is open, and so is
                // its pop-up: its items would close the panel behind it.
                f.tmalm.click();
                // Beside the frame the press does reach the window, so here it is the disabled
                // menu, not the frame, that prevents the pop-up.
                return QPoint(f.frSettings.widget().geometry().right() + 3, 100);
            },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

}
