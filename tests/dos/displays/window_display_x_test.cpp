// The window display on an X server of the test's own (xvfb-run, a screen
// larger than the picture at three times its size, no backing store): there
// the window puts its pixels itself, and what the server shows is checked.

#include "picture_window.h"
#include "window_display.h"
#include "window_pixels.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>

using namespace graphics;
using namespace graphics::displays;

namespace {

// The X server needs longer than the offscreen platform to show a change.
constexpr int x_server_ms = 200;

void let_qt_run() { window_test::let_qt_run(x_server_ms); }
using window_test::wrong_pixels;

Surface pattern()
{
    Surface surface(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            surface.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 5) % 16));
    return surface;
}

// A plain window painted all over in one colour.
class Cover final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::magenta); }
};

class XWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto opened = WindowDisplay::open(640, 480, "xcb");
        ASSERT_TRUE(opened.value) << opened.problem;
        display = std::move(opened.value);
        ASSERT_EQ(QGuiApplication::topLevelWindows().size(), 1);
        window = dynamic_cast<PictureWindow*>(QGuiApplication::topLevelWindows().front());
        ASSERT_TRUE(window);
    }

    std::unique_ptr<WindowDisplay> display;
    PictureWindow* window = nullptr;
};

}

TEST_F(XWindowTest, ThePixelsGoStraightToTheServer) { EXPECT_TRUE(window->puts_pixels()); }

TEST_F(XWindowTest, CoveredAndUncoveredItShowsTheWholePictureAgain)
{
    Surface surface = pattern();
    window->resize(1300, 980);
    let_qt_run();
    present(*display, surface);
    let_qt_run();
    ASSERT_EQ(wrong_pixels(window, surface, 2), 0);

    // Covered in part, then wholly, each time uncovered again.
    for (QRect const covered : { QRect(window->position() + QPoint(100, 200), QSize(500, 300)),
             QRect(window->position() - QPoint(10, 10), window->size() + QSize(20, 20)) }) {
        Cover cover;
        cover.setFlags(Qt::X11BypassWindowManagerHint);
        cover.setGeometry(covered);
        cover.show();
        let_qt_run();
        cover.hide();
        let_qt_run();
        EXPECT_EQ(wrong_pixels(window, surface, 2), 0) << covered.x() << "," << covered.y();
    }
}

TEST_F(XWindowTest, AWindowSmallerThanThePictureShowsItsTopLeft)
{
    Surface surface = pattern();
    window->resize(600, 400);
    let_qt_run();
    ASSERT_EQ(display->scale(), 1);
    present(*display, surface);
    let_qt_run();
    EXPECT_EQ(wrong_pixels(window, surface, 1), 0);
    // Changes beyond the window's edges are cut off; those inside show.
    for (int x = 590; x < 640; ++x)
        surface.set(x, 395 + (x - 590) / 10, 14);
    present(*display, surface);
    let_qt_run();
    EXPECT_EQ(wrong_pixels(window, surface, 1), 0);
}
