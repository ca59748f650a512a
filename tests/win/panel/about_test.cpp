// The About window: fresh and centred across the screen on every showing,
// modal, closed by "Bye" or its close box, the clock window activated again.

#include "panel_fixture.h"

#include "forms/screen.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using clocktest::at;
using paneltest::PanelTest;

// The platform adds the window's frame only once it is shown, after Load
// has centred it; the About window counts the frame the clock window was
// given, so its outer Width at Load is the one it is shown with.
constexpr float innerWidth = 4590;

// Left edge the About window gets (twips): centred across the screen with
// its frame, to a pixel.
float centredLeft(const frmabout& about) { return (about.screen().width() - about.width()) / 2; }

class About : public PanelTest {
protected:
    void SetUp() override { begin(at(7, 30, 0)); }
};

TEST_F(About, IsCentredAcrossTheScreenEachTimeItIsShown)
{
    for (int showing = 0; showing < 2; ++showing) {
        throughAbout([&](frmabout& about) {
            EXPECT_EQ(about.caption(), "About");
            EXPECT_EQ(about.Command1.caption(), "Bye");
            EXPECT_GT(about.width(), innerWidth) << "the frame is counted";
            EXPECT_NEAR(about.left(), centredLeft(about), 15) << "showing " << showing;
            // The inner area's top stands where the design puts it, the frame above.
            EXPECT_EQ(about.surface().mapToGlobal(QPoint(0, 0)).y(), 2835 / 15);
            EXPECT_EQ(QApplication::activeModalWidget(), &about.window());
            // Moved by the user: the next showing is centred again.
            about.setLeft(0);
        });
    }
}

TEST_F(About, OverhangsBothSidesOfANarrowScreenEqually)
{
    // Run under a screen narrower than the window (see CMakeLists.txt).
    const bool narrowExpected = std::getenv("CLOCK_TEST_NARROW_SCREEN") != nullptr;
    throughAbout([&](frmabout& about) {
        if (about.screen().width() >= about.width()) {
            EXPECT_FALSE(narrowExpected) << "the screen was to be narrower than the About window";
            return;
        }
        EXPECT_LT(about.left(), 0);
        const float overhangLeft = -about.left();
        const float overhangRight = about.left() + about.width() - about.screen().width();
        EXPECT_NEAR(overhangLeft, overhangRight, 15);
    });
    if (!narrowExpected)
        GTEST_SKIP() << "the screen is wider than the About window";
}

TEST_F(About, TheClockTicksWhileItIsOpenAndTakesNoInput)
{
    throughAbout([&](frmabout&) {
        const float secondHand = form().lnsec.x2();
        tick(at(7, 30, 20));
        EXPECT_NE(form().lnsec.x2(), secondHand);
        EXPECT_EQ(form().txtsect.text(), "20");
        // A key for the clock window is not taken while the About window is modal.
        QTest::keyClick(&form().window(), Qt::Key_F4);
        EXPECT_TRUE(form().mnuanl.checked());
    });
}

TEST_F(About, ClosingItActivatesTheClockWindowAgain)
{
    // The numerals back in their places, and no field selected any more.
    form().labnum[0].setLeft(0);
    form().tmalm.click();
    select(form().txthra);
    ASSERT_TRUE(form().selalhr);
    const float placed = form().labnum[1].left();
    throughAbout({});
    EXPECT_NE(form().labnum[0].left(), 0);
    EXPECT_EQ(form().labnum[1].left(), placed);
    EXPECT_FALSE(form().selalhr);
    EXPECT_TRUE(form().frSettings.visible()) << "About leaves the panel as it was";
}

TEST_F(About, TheCloseBoxUnloadsItLikeBye)
{
    throughAbout([](frmabout& about) { about.window().close(); });
    EXPECT_EQ(runtime.activeForm(), &form());
}

}
