// The window clock as a user meets it: the real program on a private X server,
// driven with real key presses and mouse clicks, judged by what the screen
// shows. Run under xvfb-run; the first argument is the program.

#include "xsession.h"

#include "private_bus.h"
#include "timedated_stand_in.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace e2e {
namespace {

    // The dial dots are filled with this colour; nothing else is.
    constexpr QRgb dialCyan = 0x00C0C0;
    // The hub of the "Elegent" style: a disc of black outlines.
    constexpr QRgb black = 0x000000;

    // Outer window sizes in pixels (the layer has 15 twips to a pixel; there is
    // no window manager, hence no frame).
    const QSize analogSize { 5175 / 15, 6495 / 15 };
    const QSize digitalSize { 5175 / 15, 1665 / 15 };
    const QSize panelSize { 3480 / 15, 3810 / 15 };
    const QSize aboutInner { 4590 / 15, 4065 / 15 };
    const QSize designedInner { 5085 / 15, 5820 / 15 };

    // Places in the settings panel, twips from the panel's top-left corner.
    QPoint twips(int x, int y) { return { x / 15, y / 15 }; }
    const QPoint timeHourField = twips(1245 + 98, 720 + 98);
    const QPoint timeUpArrow = twips(2520 + 98, 675 + 60);
    const QPoint alarmSecondField = twips(1860 + 98, 1380 + 98);
    const QPoint alarmUpArrow = twips(2520 + 98, 1320 + 60);
    const QPoint alarmOnButton = twips(600 + 120, 2040 + 128);
    const QPoint okButton = twips(360 + 428, 2520 + 188);
    const QPoint cancelButton = twips(1320 + 428, 2520 + 188);
    const QPoint applyButton = twips(2280 + 428, 2520 + 188);
    // The "Apply" button's face, where its caption is black once it is enabled.
    QRect applyFace(int menuBarHeight)
    {
        const QPoint size = twips(855 - 120, 375 - 120);
        return QRect(twips(2280 + 60, 2520 + 60), QSize(size.x(), size.y())).translated(0, menuBarHeight);
    }

    class ClockWindow : public ::testing::Test {
    protected:
        // Starts the program at a fixed time of day and finds its window.
        void start(const QString& fakeStart = "2026-03-01 07:30:00")
        {
            // The program's system bus: ours, with a stand-in time service that
            // records what it is asked and touches no clock.
            ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.error().toStdString();
            m_timedated.emplace(m_bus.address());
            ASSERT_TRUE(m_timedated->isServing());
            m_program.emplace(g_program, fakeStart, m_bus.address());
            ASSERT_TRUE(m_program->started())
                << "cannot start " << g_program.toStdString() << ": " << m_program->refusal().toStdString();
            m_window = findWindow("^Clock - ");
            ASSERT_TRUE(m_window) << "no clock window; program said:\n"
                                  << m_program->errorOutput().toStdString();
            ASSERT_TRUE(m_window->focus());
            // The first activation draws the dial dots.
            ASSERT_TRUE(waitUntil([&] { return countColour(m_window->grab(), dialCyan) > 0; }));
        }

        QSize size() const { return m_window->geometry().value_or(QRect {}).size(); }
        bool sizeBecomes(QSize expected) const
        {
            return waitUntil([&] { return size() == expected; }, 3s);
        }
        // The panel open: the window at its panel size and the frame painted
        // over the dial (no dial dot left inside it).
        bool panelOpens() const
        {
            if (!sizeBecomes(panelSize))
                return false;
            const QRect frame(QPoint(0, m_menuBarHeight), QSize(3375 / 15, 3135 / 15));
            return waitUntil([&] { return countColour(m_window->grab(), dialCyan, frame) == 0; }, 3s);
        }
        // Opens the panel with F5 and waits until a tick has written the time
        // row (which holds its designed "12 12 12 AM" until then): the row
        // changes once the panel is open.
        bool panelOpensWithTheTime() const
        {
            XWindow::key("F5");
            if (!panelOpens())
                return false;
            const QRect timeRow(inner(twips(1245, 720)), inner(twips(2410, 915)));
            const QImage opened = m_window->grab().copy(timeRow);
            return waitUntil([&] { return m_window->grab().copy(timeRow) != opened; });
        }
        // Steps the time row's hour up and clicks Apply.
        void applyHoursAhead(int hours) const
        {
            ASSERT_TRUE(m_window->click(inner(timeHourField)));
            for (int i = 0; i < hours; ++i)
                ASSERT_TRUE(m_window->click(inner(timeUpArrow)));
            ASSERT_TRUE(m_window->click(inner(applyButton)));
        }
        // The move of the clock, in whole seconds, the service was asked for
        // in its call `index` (none for an absolute time or no such call).
        std::optional<long long> moveAsked(std::size_t index)
        {
            const auto calls = m_timedated->service().calls();
            if (index >= calls.size() || !calls[index].relative)
                return std::nullopt;
            return calls[index].usecUtc / 1000000;
        }
        // OK is enabled again once the service has answered: its caption is black.
        bool okAnswered() const
        {
            const QPoint size = twips(855 - 120, 375 - 120);
            const QRect face
                = QRect(twips(360 + 60, 2520 + 60), QSize(size.x(), size.y())).translated(0, m_menuBarHeight);
            return waitUntil([&] { return darkPixels(m_window->grab(), face) > 10; });
        }
        // The menu bar's height: the window's height beyond its designed inner area.
        int menuBarHeight() const { return m_menuBarHeight; }
        void measureMenuBar() { m_menuBarHeight = size().height() - designedInner.height(); }
        // A point of the inner area (below the menu bar) in window pixels.
        QPoint inner(QPoint p) const { return p + QPoint(0, m_menuBarHeight); }

        clocksetter_test::PrivateBus m_bus;
        std::optional<clocksetter_test::TimedatedStandIn> m_timedated;
        std::optional<RunningProgram> m_program;
        std::optional<XWindow> m_window;
        int m_menuBarHeight = 0;
    };

    // The dial centre in window pixels as the program computes it: half the
    // designed inner width, half its height rounded to a whole centimetre.
    QPoint dialCentre(int menuBarHeight)
    {
        const double cm = 567.0 / 15.0;
        return { int(5085.0 / 567.0 / 2 * cm), int(5 * cm) + menuBarHeight };
    }

    // The second hand's colour: it crosses the hub.
    constexpr QRgb secondHand = 0x400040;

    // Dark pixels (black, or the second hand crossing) within 4 pixels of the
    // centre: all 81 with the hub, only the hands' strokes without it.
    int hubPixels(const QImage& image, QPoint centre)
    {
        const QRect box(centre - QPoint(4, 4), QSize(9, 9));
        return countColour(image, black, box) + countColour(image, secondHand, box);
    }
    constexpr int fullHub = 9 * 9;

    TEST_F(ClockWindow, StartsAnalogElegentAtItsDesignedPlace)
    {
        start();
        const QRect place = m_window->geometry().value();
        measureMenuBar();
        EXPECT_GT(menuBarHeight(), 10);
        EXPECT_LT(menuBarHeight(), 40);
        // The design places the inner area, below the menu bar.
        EXPECT_EQ(place.topLeft() + QPoint(0, menuBarHeight()), QPoint(3360 / 15, 1320 / 15));
        EXPECT_EQ(place.width(), designedInner.width());
        // Elegent draws the hub over the centre.
        const QImage dial = m_window->grab();
        keepScreenshot(dial, "dial-elegent");
        EXPECT_EQ(hubPixels(dial, dialCentre(menuBarHeight())), fullHub);
    }

    TEST_F(ClockWindow, FunctionKeysSwitchStyleAndMode)
    {
        start();
        measureMenuBar();
        const QPoint centre = dialCentre(menuBarHeight());

        XWindow::key("F2"); // Normal: the background is cleared, the dots come back, no hub
        ASSERT_TRUE(waitUntil([&] {
            const QImage dial = m_window->grab();
            return hubPixels(dial, centre) < fullHub / 2 && countColour(dial, dialCyan) > 60;
        })) << "no Normal dial with its sixty dots";
        keepScreenshot(m_window->grab(), "dial-normal");

        XWindow::key("F1"); // Elegent: the hub again
        EXPECT_TRUE(waitUntil([&] { return hubPixels(m_window->grab(), centre) == fullHub; }));

        XWindow::key("F4"); // Digital: small window, only the readout
        ASSERT_TRUE(sizeBecomes(digitalSize)) << size().width() << "x" << size().height();
        ASSERT_TRUE(waitUntil([&] { return countColour(m_window->grab(), black) > 100; }))
            << "no readout text";
        const QImage digital = m_window->grab();
        keepScreenshot(digital, "digital");
        EXPECT_EQ(countColour(digital, dialCyan), 0);

        // Style is disabled in digital mode: F2 does nothing. The keys are
        // taken in order, so the style F3 brings back shows whether it did.
        XWindow::key("F2");
        XWindow::key("F3"); // Analog again, in the style it had
        ASSERT_TRUE(sizeBecomes(analogSize)) << size().width() << "x" << size().height();
        EXPECT_TRUE(waitUntil([&] { return hubPixels(m_window->grab(), centre) == fullHub; }))
            << "not Elegent: F2 changed the style in digital mode";
    }

    TEST_F(ClockWindow, TheHandsMoveEverySecond)
    {
        start();
        const QImage before = m_window->grab();
        EXPECT_TRUE(waitUntil([&] { return m_window->grab() != before; }, 3s));
    }

    TEST_F(ClockWindow, PanelStepsTheAlarmAndTheAlarmFires)
    {
        start("2026-03-01 07:30:00");
        measureMenuBar();
        QElapsedTimer sinceStart;
        sinceStart.start();

        XWindow::key("F5");
        ASSERT_TRUE(panelOpens()) << size().width() << "x" << size().height();
        keepScreenshot(m_window->grab(), "panel");

        // The mode keys sit under the disabled Settings menu: no key closes the panel.
        XWindow::key("F3");
        XWindow::key("F4");

        // The alarm row holds the start time, 7:30:00 AM. Select its second and
        // step it to a few seconds ahead of the clock.
        const QRect secondBox(inner(alarmSecondField) - QPoint(4, 4), QSize(9, 9));
        const QImage beforeStep = m_window->grab().copy(secondBox);
        ASSERT_TRUE(m_window->click(inner(alarmSecondField)));
        const int ahead = int(sinceStart.elapsed() / 1000) + 5;
        for (int i = 0; i < ahead; ++i)
            ASSERT_TRUE(m_window->click(inner(alarmUpArrow)));
        ASSERT_TRUE(waitUntil([&] { return m_window->grab().copy(secondBox) != beforeStep; }))
            << "the field did not change";
        // Taken after the keys, so the keys have been handled too.
        EXPECT_EQ(size(), panelSize);

        ASSERT_TRUE(m_window->click(inner(alarmOnButton)));
        auto alarm = findWindow("^Alarm$", 15s);
        ASSERT_TRUE(alarm) << "the alarm did not fire";
        ASSERT_TRUE(alarm->focus());
        XWindow::key("Return");
        EXPECT_TRUE(waitUntil([&] { return !alarm->exists() || !findWindow("^Alarm$", 0s); }, 3s));

        // Cancel closes the panel and gives the window its analog size back.
        ASSERT_TRUE(m_window->focus());
        ASSERT_TRUE(m_window->click(inner(cancelButton)));
        EXPECT_TRUE(sizeBecomes(analogSize)) << size().width() << "x" << size().height();
        EXPECT_TRUE(m_program->running());
    }

    TEST_F(ClockWindow, TabIntoATimeFieldStartsATimeEdit)
    {
        start();
        measureMenuBar();
        ASSERT_TRUE(panelOpensWithTheTime());
        // "Apply" opens disabled: a grey caption.
        const QRect face = applyFace(menuBarHeight());
        const QImage opened = m_window->grab();
        keepScreenshot(opened.copy(face), "apply-disabled");
        EXPECT_EQ(darkPixels(opened, face), 0);
        // Tab through the panel until a time field is reached: "Apply" turns on
        // and the time row stops following the clock. Once on, Apply stays
        // on: a Tab too many changes nothing.
        const auto applyOn = [&] { return darkPixels(m_window->grab(), face) > 10; };
        bool enabled = false;
        for (int i = 0; i < 12 && !enabled; ++i) {
            XWindow::key("Tab");
            enabled = waitUntil(applyOn, 500ms);
        }
        ASSERT_TRUE(enabled || waitUntil(applyOn)) << "no Tab stop enabled Apply";
        keepScreenshot(m_window->grab(), "panel-after-tab");
        // The row holds the time the edit began at. Applied a while later it
        // asks for a move back by that while; a row still following the
        // clock would ask for less than a second's move.
        QThread::msleep(2200);
        ASSERT_TRUE(m_window->click(inner(applyButton)));
        ASSERT_TRUE(waitUntil([&] { return !m_timedated->service().calls().empty(); }))
            << "Apply asked no time service";
        const auto calls = m_timedated->service().calls();
        ASSERT_TRUE(calls[0].relative);
        EXPECT_LT(calls[0].usecUtc, -1'500'000LL) << "the time row still follows the clock";
        EXPECT_EQ(size(), panelSize);
        EXPECT_TRUE(m_program->running());
    }

    TEST_F(ClockWindow, RightClickPopsUpTheSettingsMenuAndEscapeClosesIt)
    {
        start();
        measureMenuBar();
        // A spot of the window's own surface: left of "9", clear of every label.
        const QPoint spot = inner(QPoint(8, 8));
        const QRect below(m_window->geometry()->topLeft() + spot + QPoint(2, 2), QSize(60, 40));
        auto screenAt = [&] { return grabScreen(below); };
        const QImage plain = screenAt();

        // A style key after each click: once its dial shows, the click has
        // been handled (a pop-up would have taken the key).
        const QPoint centre = dialCentre(menuBarHeight());
        ASSERT_TRUE(m_window->click(spot, 1));
        XWindow::key("F2");
        ASSERT_TRUE(waitUntil([&] { return hubPixels(m_window->grab(), centre) < fullHub / 2; }))
            << "F2 was not taken after the left click";
        EXPECT_EQ(screenAt(), plain) << "a left click opened something";
        ASSERT_TRUE(m_window->click(spot, 2));
        XWindow::key("F1");
        ASSERT_TRUE(waitUntil([&] { return hubPixels(m_window->grab(), centre) == fullHub; }))
            << "F1 was not taken after the middle click";
        EXPECT_EQ(screenAt(), plain) << "a middle click opened something";

        ASSERT_TRUE(m_window->click(spot, 3));
        ASSERT_TRUE(waitUntil([&] { return screenAt() != plain; }, 3s)) << "no pop-up menu";
        XWindow::key("Escape");
        EXPECT_TRUE(waitUntil([&] { return screenAt() == plain; }, 3s)) << "the pop-up stayed";
    }

    TEST_F(ClockWindow, AboutOpensCentredAndByeClosesIt)
    {
        start();
        XWindow::key("alt+a");
        auto about = findWindow("^About$", 5s);
        ASSERT_TRUE(about) << "no About window";
        const QRect place = about->geometry().value();
        EXPECT_EQ(place.size(), aboutInner);
        EXPECT_EQ(place.x(), (1280 - aboutInner.width()) / 2);

        // The clock keeps ticking behind the modal window.
        const QImage before = m_window->grab();
        EXPECT_TRUE(waitUntil([&] { return m_window->grab() != before; }, 3s));

        ASSERT_TRUE(about->focus());
        XWindow::key("space"); // "Bye" holds the focus
        EXPECT_TRUE(waitUntil([&] { return !findWindow("^About$", 0s); }, 3s));
        EXPECT_TRUE(m_program->running());

        // And it comes back, centred again, when asked a second time.
        ASSERT_TRUE(m_window->focus());
        XWindow::key("alt+a");
        about = findWindow("^About$", 5s);
        ASSERT_TRUE(about);
        EXPECT_EQ(about->geometry()->x(), (1280 - aboutInner.width()) / 2);
    }

    TEST_F(ClockWindow, ApplyAsksTheTimeServiceForTheEditedTime)
    {
        start("2026-03-01 07:30:00");
        measureMenuBar();
        ASSERT_TRUE(panelOpensWithTheTime());
        applyHoursAhead(1); // 7 becomes 8
        ASSERT_TRUE(waitUntil([&] { return !m_timedated->service().calls().empty(); }))
            << "Apply asked no time service";
        const auto calls = m_timedated->service().calls();
        ASSERT_EQ(calls.size(), 1u);
        // A move of the clock: an hour ahead of the row's time (7 became 8),
        // less the moments between the row's last tick and Apply.
        EXPECT_TRUE(calls[0].relative);
        EXPECT_LE(calls[0].usecUtc, 3600'000'000LL);
        EXPECT_GT(calls[0].usecUtc, 3595'000'000LL);

        // OK without a new edit closes the panel and asks nothing more. A
        // call from OK would ask for the row as it is then (an hour's move,
        // or none once a tick has rewritten it), and would come before the
        // call of the next edit, two hours' move.
        ASSERT_TRUE(okAnswered()) << "OK stayed disabled after the answer";
        ASSERT_TRUE(m_window->click(inner(okButton)));
        ASSERT_TRUE(sizeBecomes(analogSize)) << size().width() << "x" << size().height();
        ASSERT_TRUE(panelOpensWithTheTime());
        applyHoursAhead(2); // 7 becomes 9
        ASSERT_TRUE(waitUntil([&] { return m_timedated->service().calls().size() >= 2; }))
            << "the second Apply asked no time service";
        EXPECT_GT(moveAsked(1).value_or(0), 7195) << "OK asked the time service too";
        EXPECT_EQ(m_timedated->service().calls().size(), 2u);
    }

    TEST_F(ClockWindow, ARefusalToSetTheClockIsShownInABox)
    {
        start("2026-03-01 07:30:00");
        m_timedated->service().refuseWith("org.freedesktop.timedate1.AutomaticTimeSyncEnabled",
            "Automatic time synchronization is enabled");
        measureMenuBar();
        ASSERT_TRUE(panelOpensWithTheTime());
        applyHoursAhead(1);
        auto box = findWindow("^Clock$", 10s);
        ASSERT_TRUE(box) << "no message box told of the refusal";
        const QImage shown = box->grab();
        keepScreenshot(shown, "refusal");
        EXPECT_GT(darkPixels(shown), 200) << "the box shows no text";
        ASSERT_TRUE(box->focus());
        XWindow::key("Return");
        EXPECT_TRUE(waitUntil([&] { return !findWindow("^Clock$", 0s); }, 3s));
        // The program carries on with the panel open.
        EXPECT_TRUE(m_program->running());
        EXPECT_EQ(size(), panelSize);
        EXPECT_EQ(m_timedated->service().calls().size(), 1u);
    }

    TEST_F(ClockWindow, OkWithOnlyTheAlarmChangedSetsNoClock)
    {
        start("2026-03-01 07:30:00");
        measureMenuBar();
        XWindow::key("F5");
        ASSERT_TRUE(panelOpens());
        ASSERT_TRUE(m_window->click(inner(alarmSecondField)));
        ASSERT_TRUE(m_window->click(inner(alarmUpArrow)));
        ASSERT_TRUE(m_window->click(inner(okButton)));
        ASSERT_TRUE(sizeBecomes(analogSize)) << size().width() << "x" << size().height();
        // An edit of the time applied next, an hour's move: its call is the
        // first unless OK set the clock (from the row following the clock,
        // no move to speak of).
        ASSERT_TRUE(panelOpensWithTheTime());
        applyHoursAhead(1);
        ASSERT_TRUE(waitUntil([&] { return !m_timedated->service().calls().empty(); }))
            << "Apply asked no time service";
        EXPECT_GT(moveAsked(0).value_or(0), 3595) << "OK set the clock for an alarm change";
        EXPECT_EQ(m_timedated->service().calls().size(), 1u);
        EXPECT_FALSE(findWindow("^Clock$", 0s)) << "a message box came up";
    }

}
}

int main(int argc, char** argv)
{
    if (!e2e::takeArguments(argc, argv))
        return 2;
    // The test reads the screen back through the same X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
