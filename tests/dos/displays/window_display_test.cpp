#include "window_display.h"

#include "keys.h"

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

namespace {

// Runs the event loop for a while, so that posted repaints happen.
void let_qt_run(int milliseconds = 100)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class WindowDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto opened = WindowDisplay::open(640, 480, "offscreen");
        ASSERT_TRUE(opened.value) << opened.problem;
        display = std::move(opened.value);
        ASSERT_EQ(QGuiApplication::topLevelWindows().size(), 1);
        window = QGuiApplication::topLevelWindows().front();
    }

    void press(Qt::Key key, QString const& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &event);
    }

    std::unique_ptr<WindowDisplay> display;
    QWindow* window = nullptr;
};

Surface pattern()
{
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
    EXPECT_EQ(display->take_key(), 0);
    EXPECT_EQ(display->take_key(), 59);
    EXPECT_EQ(display->take_key(), 0);
    EXPECT_EQ(display->take_key(), 72);
}

TEST_F(WindowDisplayTest, ClosingTheWindowCountsAsAKey)
{
    window->close();
    EXPECT_TRUE(display->key_waiting());
    EXPECT_EQ(display->take_key(), key_window_closed);
}

namespace {

// How many window pixels differ from the picture scaled by 2 and centred.
int wrong_pixels(QWindow* window, Surface const& surface)
{
    QImage const shot
        = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.size() != window->size())
        return -1;
    int const left = (shot.width() - 2 * surface.width()) / 2;
    int const top = (shot.height() - 2 * surface.height()) / 2;
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            int const px = x - left;
            int const py = y - top;
            Rgb c { 0, 0, 0 }; // the margin is black
            if (px >= 0 && py >= 0 && px < 2 * surface.width() && py < 2 * surface.height())
                c = default_palette[surface.at(px / 2, py / 2)];
            if (shot.pixel(x, y) != qRgb(c.r, c.g, c.b))
                ++wrong;
        }
    return wrong;
}

}

TEST_F(WindowDisplayTest, EveryPicturePixelBecomesACrispSquareOfTheWholeFactor)
{
    window->resize(1300, 980); // room for 2×, with a margin
    let_qt_run();
    ASSERT_EQ(display->scale(), 2);

    Surface surface = pattern();
    present(*display, surface);
    let_qt_run();
    EXPECT_EQ(wrong_pixels(window, surface), 0);

    // A later frame repaints only part of the window; all of it stays right.
    surface.set(10, 20, 15);
    surface.set(12, 21, 15);
    surface.set(639, 479, 15);
    present(*display, surface);
    let_qt_run();
    EXPECT_EQ(wrong_pixels(window, surface), 0);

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
        int const steps = std::max(std::abs(tip_x - 319), std::abs(tip_y - 239));
        for (int i = 0; i <= steps; ++i)
            surface.set(319 + (tip_x - 319) * i / steps, 239 + (tip_y - 239) * i / steps, colour);
        present(*display, surface);
        let_qt_run();
        EXPECT_EQ(wrong_pixels(window, surface), 0) << tip_x << "," << tip_y;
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
        auto opened = WindowDisplay::open(640, 480, "offscreen", name);
        ASSERT_TRUE(opened.value) << opened.problem;
        ASSERT_EQ(QGuiApplication::topLevelWindows().size(), 1);
        EXPECT_EQ(QGuiApplication::topLevelWindows().front()->title(), title) << name;
        EXPECT_EQ(QCoreApplication::applicationName(), title) << name;
    }
}
