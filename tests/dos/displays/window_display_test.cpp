/*
 * Drives a window display from outside: key events go to its window and are read back through the
 * display, and presented surfaces are compared with a grab of the screen. The fixture opens a
 * fresh display for each of its tests and takes the only top-level window as the display's own.
 * After a resize or a present the event loop has to run before pixels are compared, since repaints
 * are posted. Two further tests need no fixture: one for window titles, one for joining rectangles
 * into a region.
 */
#include "picture_window.h"
#include "window_display.h"

#include "keys.h"
#include "window_pixels.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

using namespace graphics;
using namespace graphics::displays;

// The platform the windows are shown on: offscreen, or xcb in the build of
// these tests that runs on an X server of its own.
#ifndef CLOCK_WINDOW_TEST_PLATFORM
#define CLOCK_WINDOW_TEST_PLATFORM "offscreen"
#endif

namespace {

char const* const platform = CLOCK_WINDOW_TEST_PLATFORM;

using window_test::let_qt_run;
using window_test::wrong_pixels;

class WindowDisplayTest : public testing::Test {
protected:
    // A failed ASSERT here keeps the test's body from running, so the tests use display and window
    // without checking them.
    void SetUp() override
    {
        auto opened = WindowDisplay::open(640, 480, platform);
        ASSERT_TRUE(opened.value) << opened.problem;
        display = std::move(opened.value);
        ASSERT_EQ(QGuiApplication::topLevelWindows().size(), 1);
        window = QGuiApplication::topLevelWindows().front();
    }

    void press(Qt::Key key, QString const& text = {})
    {
        // sendEvent delivers before it returns, so the key can be asked for right after, without
        // running the event loop.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &event);
    }

    std::unique_ptr<WindowDisplay> display;
    // Found through Qt and not owned by the fixture.
    QWindow* window = nullptr;
};

Surface pattern()
{
    // Neighbours differ by 1 across and by 3 down, modulo 16, so a picture shifted by one pixel
    // sideways or down shows wrong colours everywhere.
    Surface surface(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            surface.set(x, y, static_cast<std::uint8_t>((x + 3 * y) % 16));
    return surface;
}

}

TEST_F(WindowDisplayTest, TypedKeysWaitUntilTaken)
{
    EXPECT_FALSE(display->key_waiting());
    press(Qt::Key_A, "a");
    EXPECT_TRUE(display->key_waiting());
    // Asked twice on purpose: asking must not take the key.
    EXPECT_TRUE(display->key_waiting());
    EXPECT_EQ(display->take_key(), 'a');
    EXPECT_FALSE(display->key_waiting());
}

TEST_F(WindowDisplayTest, KeysWithoutTextComeAsZeroAndAScanCode)
{
    press(Qt::Key_Shift); // a modifier alone is no key
    EXPECT_FALSE(display->key_waiting());
    press(Qt::Key_F1);
    press(Qt::Key_Up);
    // Such a key takes two reads, 0 and then its scan code: 59 for F1, 72 for Up. Both keys were
    // pressed before the first read, so the pairs must also come out in the order typed.
    EXPECT_EQ(display->take_key(), 0);
    EXPECT_EQ(display->take_key(), 59);
    EXPECT_EQ(display->take_key(), 0);
    EXPECT_EQ(display->take_key(), 72);
}

TEST_F(WindowDisplayTest, ClosingTheWindowCountsAsAKey)
{
    // No key is pressed here; the close alone must give a caller waiting for keys something to
    // read.
    window->close();
    EXPECT_TRUE(display->key_waiting());
    EXPECT_EQ(display->take_key(), key_window_closed);
}

TEST_F(WindowDisplayTest, EveryPicturePixelBecomesACrispSquareOfTheWholeFactor)
{
    // The window paints from this surface whenever it is resized, so it
    // outlives them all.
    Surface surface(640, 480);
    // Room for 1×, 2× and 3×, each with a margin.
    for (auto const& [k, room] : { std::pair { 1, QSize(700, 500) }, std::pair { 2, QSize(1300, 980) },
             std::pair { 3, QSize(1930, 1450) } }) {
        SCOPED_TRACE(testing::Message() << k << "x");
        window->resize(room);
        let_qt_run();
        // The largest whole factor that fits: 1300 × 980 holds 1280 × 960 at 2×, with 10 pixels of
        // margin on each side, but not 1920 × 1440 at 3×.
        ASSERT_EQ(display->scale(), k);

        // Drawn anew for each factor, as the round before left dots and hands in it.
        surface = pattern();
        present(*display, surface);
        let_qt_run();
        EXPECT_EQ(wrong_pixels(window, surface, k), 0);

        // A later frame repaints only part of the window; all of it stays right.
        surface.set(10, 20, 15);
        surface.set(12, 21, 15);
        // The last pixel of the picture: at 3× its square covers columns 1917 to 1919 and rows
        // 1437 to 1439, right up to the margin.
        surface.set(639, 479, 15);
        present(*display, surface);
        let_qt_run();
        EXPECT_EQ(wrong_pixels(window, surface, k), 0);

        // Hands from the centre, drawn and erased as a tick does: the changes
        // meet there and run out in every direction.
        struct Hand {
            int tip_x, tip_y;
            std::uint8_t colour;
        };
        for (auto const& [tip_x, tip_y, colour] : {
                 Hand { 319, 40, 14 }, // straight up
                 Hand { 518, 239, 9 }, // across
                 Hand { 460, 380, 12 }, // down and to the right
                 Hand { 319, 40, 0 }, // erased
                 Hand { 120, 100, 10 }, // up and to the left, over the pattern
             }) {
            // The longer side gives the number of steps, so the line has no gaps: to (120, 100) it
            // is 199 across against 139 down, hence 199 steps. No tip lies on the centre, so the
            // division below is never by zero.
            int const steps = std::max(std::abs(tip_x - 319), std::abs(tip_y - 239));
            for (int i = 0; i <= steps; ++i)
                surface.set(319 + (tip_x - 319) * i / steps, 239 + (tip_y - 239) * i / steps, colour);
            present(*display, surface);
            let_qt_run();
            EXPECT_EQ(wrong_pixels(window, surface, k), 0) << tip_x << "," << tip_y;
        }
    }
}

TEST(WindowDisplayName, TheNameGivenTitlesTheWindowElseTheProcessName)
{
    struct Case {
        std::string name;
        QString title;
    };
    for (auto const& [name, title] :
        { Case { "picture", "picture" }, Case { "", QString(program_invocation_short_name) } }) {
        auto opened = WindowDisplay::open(640, 480, platform, name);
        ASSERT_TRUE(opened.value) << opened.problem;
        // The display of the round before ended with its scope and must have taken its window
        // along.
        ASSERT_EQ(QGuiApplication::topLevelWindows().size(), 1);
        EXPECT_EQ(QGuiApplication::topLevelWindows().front()->title(), title) << name;
        EXPECT_EQ(QCoreApplication::applicationName(), title) << name;
    }
}

TEST(RegionOf, CoversWhatTheRectanglesDoJoinedOneByOne)
{
    struct Case {
        char const* what;
        std::vector<QRect> rects;
    };
    for (auto const& [what, rects] : {
             Case { "none", {} },
             Case { "one", { QRect(3, 4, 10, 2) } },
             Case { "apart", { QRect(0, 0, 4, 4), QRect(10, 0, 4, 8), QRect(0, 20, 2, 2) } },
             Case { "overlapping and abutting",
                 { QRect(0, 0, 10, 10), QRect(5, 5, 10, 10), QRect(15, 5, 3, 3), QRect(2, 12, 1, 1) } },
             Case {
                 "inside another, and empty", { QRect(0, 0, 20, 20), QRect(5, 5, 2, 2), QRect(7, 7, 0, 5) } },
             Case { "rows grown down from a centre",
                 { QRect(636, 470, 6, 10), QRect(600, 478, 40, 4), QRect(638, 480, 2, 120),
                     QRect(640, 480, 90, 2) } },
         }) {
        // Qt's own union is the yardstick. An empty rectangle adds nothing to it, so QRect(7, 7,
        // 0, 5) must not show in the other region either.
        QRegion joined;
        for (QRect const& r : rects)
            joined += r;
        std::vector<QRect> room;
        QRegion const banded = region_of(rects, room);
        EXPECT_EQ(banded, joined) << what;
        // A second check that does not rest on how QRegion compares for equality: no pixel may lie
        // in just one of the two.
        EXPECT_TRUE(banded.xored(joined).isEmpty()) << what;
    }
}
