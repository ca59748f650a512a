// The clock window on a desktop of two monitors of different scales: the
// real program on a private X server whose screen is split into two monitors
// (left at scale 1, right at scale 2), moved from one to the other, judged by
// its size and by what the screen shows. Run under xvfb-run with a
// 3840 x 1200 screen; the first argument is the program.

#include "xsession.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

    bool run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, args);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // Two monitors side by side on the one screen, 1920 x 1200 pixels each.
    bool splitScreen()
    {
        return run("xrandr", { "--setmonitor", "L", "1920/508x1200/317+0+0", "screen" })
            && run("xrandr", { "--setmonitor", "R", "1920/508x1200/317+1920+0", "none" });
    }

    const QRect leftMonitor { 0, 0, 1920, 1200 };
    const QRect rightMonitor { 1920, 0, 1920, 1200 };

    // The dial dots are filled with this colour.
    constexpr QRgb dialCyan = 0x00C0C0;

    // The window as designed at scale 1: the inner area 5085 twips wide at
    // 15 twips a pixel, on a bare X server (no frame), the menu bar above it.
    constexpr int designedWidth = 5085 / 15;

    // Dial dots seen in each quarter of the window: the whole dial shows when
    // every quarter has its share.
    std::vector<int> dotsPerQuarter(const QImage& shot)
    {
        const int w = shot.width() / 2;
        const int h = shot.height() / 2;
        std::vector<int> counts;
        for (const QRect& quarter :
            { QRect(0, 0, w, h), QRect(w, 0, w, h), QRect(0, h, w, h), QRect(w, h, w, h) })
            counts.push_back(countColour(shot, dialCyan, quarter));
        return counts;
    }

    TEST(Monitors, MovedToAScaledMonitorTheWindowKeepsItsDesignAndShowsTheWholeDial)
    {
        qputenv("QT_SCREEN_SCALE_FACTORS", "L=1;R=2");
        RunningProgram program(g_program, std::nullopt);
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        ASSERT_TRUE(program.started()) << program.refusal().toStdString();
        const auto window = findWindow("^Clock - ");
        ASSERT_TRUE(window) << program.errorOutput().toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return window->geometry() && window->geometry()->width() == designedWidth; }));
        ASSERT_TRUE(leftMonitor.contains(*window->geometry()));
        const QSize designed = window->geometry()->size();
        QThread::msleep(300);
        const auto before = dotsPerQuarter(window->grab());

        for (const auto& [monitor, scale] : { std::pair { rightMonitor, 2 }, std::pair { leftMonitor, 1 } }) {
            SCOPED_TRACE(scale == 2 ? "on the right monitor, scale 2" : "back on the left monitor, scale 1");
            const QPoint to = monitor.topLeft() + QPoint(280, 100);
            ASSERT_TRUE(
                xdotool({ "windowmove", window->id(), QString::number(to.x()), QString::number(to.y()) }));
            const QSize expected = designed * scale;
            EXPECT_TRUE(
                waitUntil([&] { return window->geometry() && window->geometry()->size() == expected; }, 5s))
                << "the window is " << window->geometry().value_or(QRect()).width() << " x "
                << window->geometry().value_or(QRect()).height();
            // The whole face repainted at the new scale: every quarter shows
            // the dots of its quarter of the dial, the dots scale^2 as large.
            std::vector<int> dots;
            waitUntil(
                [&] {
                    dots = dotsPerQuarter(window->grab());
                    for (std::size_t q = 0; q < dots.size(); ++q) {
                        if (dots[q] < before[q] * scale * scale * 7 / 10)
                            return false;
                    }
                    return true;
                },
                5s);
            const QImage shot = window->grab();
            keepScreenshot(shot, scale == 2 ? "right-monitor" : "left-monitor");
            for (std::size_t q = 0; q < dots.size(); ++q)
                EXPECT_GE(dots[q], before[q] * scale * scale * 7 / 10) << "quarter " << q << " of the dial";
            EXPECT_TRUE(program.running());
        }
    }

    TEST(Monitors, AboutOpensCentredOnTheClocksMonitor)
    {
        qputenv("QT_SCREEN_SCALE_FACTORS", "L=1;R=2");
        RunningProgram program(g_program, std::nullopt);
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        ASSERT_TRUE(program.started()) << program.refusal().toStdString();
        const auto window = findWindow("^Clock - ");
        ASSERT_TRUE(window) << program.errorOutput().toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return window->geometry() && window->geometry()->width() == designedWidth; }));
        const QPoint to = rightMonitor.topLeft() + QPoint(100, 100);
        ASSERT_TRUE(
            xdotool({ "windowmove", window->id(), QString::number(to.x()), QString::number(to.y()) }));
        ASSERT_TRUE(waitUntil([&] { return window->geometry()->width() == designedWidth * 2; }, 5s));
        ASSERT_TRUE(window->focus());
        ASSERT_TRUE(XWindow::key("alt+a"));
        const auto about = findWindow("^About$");
        ASSERT_TRUE(about) << "the About window did not open";
        ASSERT_TRUE(waitUntil([&] { return about->geometry().has_value(); }));
        const QRect place = *about->geometry();
        EXPECT_TRUE(rightMonitor.contains(place)) << "About at " << place.x() << "," << place.y();
        // Centred across the monitor, to a pixel of the logical half of it.
        EXPECT_NEAR(place.center().x(), rightMonitor.center().x(), 2);
        // At the monitor's scale: the inner area 4590 x 4065 twips, twice over.
        EXPECT_EQ(place.width(), 4590 / 15 * 2);
    }

}
}

int main(int argc, char** argv)
{
    if (!e2e::takeArguments(argc, argv))
        return 2;
    if (!e2e::splitScreen()) {
        std::fprintf(stderr, "monitors test: xrandr could not split the screen into two monitors\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
