// An event storm on the window clock offscreen: STORM_EVENTS random user
// events — F1 to F5, Tab, Escape, arrow keys, clicks on every control of the
// panel, up-down steps, left, middle and right clicks on the window, its
// numerals, the readout and the panel, items chosen from the pop-up menu, the
// About window opened and closed, the panel opened, applied, cancelled — with
// a fake clock that ticks, jumps forwards and backwards, across midnight, an
// hour and the change to summer time, and a clock setter that now accepts and
// now refuses. After every event the window must be in a state its design
// allows. The run is seeded (CLOCK_STORM_SEED) and reproducible; a failure
// names the seed, the event and the events before it.

#include "frmabout.h"
#include "frmclock.h"

#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef STORM_EVENTS
#define STORM_EVENTS 10000
#endif

namespace {

constexpr int stormEvents = STORM_EVENTS;

std::uint32_t stormSeed()
{
    if (const char* seed = std::getenv("CLOCK_STORM_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    return 20261222;
}

class Storm : public ::testing::Test {
protected:
    Storm()
        : random(stormSeed())
    {
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {}); // "AM" and "PM"
        runtime.setBeepHook([this] { ++beeps; });
        runtime.setMsgBoxHook([this](const QString&, const QString& title) {
            if (title == "Alarm")
                ++alarms;
            else
                ++refusals;
        });
        runtime.setPopupHook([this](QMenu& menu, QPoint) { chooseFromPopup(menu); });
    }

    // ----- Randomness.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    void log(const std::string& event)
    {
        recent.push_back(event);
        if (recent.size() > 25)
            recent.pop_front();
    }

    std::string history() const
    {
        std::ostringstream out;
        for (const std::string& event : recent)
            out << "  " << event << '\n';
        return out.str();
    }

    // ----- The clock.
    void tick()
    {
        window->Timer1.fire();
        QApplication::processEvents();
    }

    // Moves the fake clock as the machine's may move: mostly a second on,
    // sometimes far forwards or back, to just before midnight, an hour, or
    // the change to summer time (a zone with one is set in CMakeLists.txt).
    void moveClock()
    {
        const QDateTime now = clock.now();
        switch (pick(10)) {
        case 0:
            clock.advance(std::uniform_int_distribution<qint64>(2, 7200)(random) * 1000);
            log("clock forwards to " + clock.now().toString(Qt::ISODate).toStdString());
            break;
        case 1:
            clock.advance(-std::uniform_int_distribution<qint64>(1, 7200)(random) * 1000);
            log("clock backwards to " + clock.now().toString(Qt::ISODate).toStdString());
            break;
        case 2:
            clock.set(QDateTime(now.date(), QTime(23, 59, 58), Qt::LocalTime));
            log("clock to 23:59:58");
            break;
        case 3:
            clock.set(QDateTime(now.date(), QTime(pick(24), 59, 59), Qt::LocalTime));
            log("clock to the end of an hour");
            break;
        case 4:
            clock.set(QDateTime(QDate(2026, 3, 29), QTime(1, 59, 58), Qt::LocalTime));
            log("clock to before the change to summer time");
            break;
        case 5:
            moveClockToAlarm();
            break;
        default:
            clock.advance(1000);
            break;
        }
        tick();
    }

    // Puts the clock on the alarm row's time, so that an alarm switched on fires.
    void moveClockToAlarm()
    {
        const int hour = window->txthra.text().toInt() % 12 + (window->txtampmal.text() == "PM" ? 12 : 0);
        const QTime alarm(hour, window->txtmina.text().toInt(), window->txtseca.text().toInt());
        if (alarm.isValid())
            clock.set(QDateTime(clock.now().date(), alarm, Qt::LocalTime));
        log("clock to the alarm");
    }

    // ----- Keys and the mouse.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != &window->window())
            target = &window->window();
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }

    QWidget& surface() const { return window->surface(); }

    // A press and release delivered through the window to whatever lies at
    // the point (inner-area pixels).
    void mouseAt(QPoint inner, Qt::MouseButton button)
    {
        const QPoint inWindow = surface().mapTo(&window->window(), inner);
        QTest::mouseClick(window->window().windowHandle(), button, {}, inWindow);
        QApplication::processEvents();
    }

    QPoint centreOf(const QWidget& widget) const { return widget.mapTo(&surface(), widget.rect().center()); }
    QPoint centreOf(const forms::Label& label) const { return label.pixelRect().center(); }

    // The panel's controls a user can click, with their names.
    std::vector<std::pair<const char*, QWidget*>> panelControls() const
    {
        frmclock& f = *window;
        std::vector<std::pair<const char*, QWidget*>> controls = {
            { "txthrt", &f.txthrt.widget() },
            { "txtmint", &f.txtmint.widget() },
            { "txtsect", &f.txtsect.widget() },
            { "txtampmt", &f.txtampmt.widget() },
            { "txthra", &f.txthra.widget() },
            { "txtmina", &f.txtmina.widget() },
            { "txtseca", &f.txtseca.widget() },
            { "txtampmal", &f.txtampmal.widget() },
            { "optalmon", &f.optalmon.widget() },
            { "optalmoff", &f.optalmoff.widget() },
            { "cmdOK", &f.cmdOK.widget() },
            { "cmdcancel", &f.cmdcancel.widget() },
            { "cmdapply", &f.cmdapply.widget() },
            { "txttime", &f.txttime.widget() },
        };
        for (forms::UpDown* updown : { &f.updntm, &f.updnal }) {
            for (QToolButton* arrow : updown->widget().findChildren<QToolButton*>())
                controls.push_back({ updown == &f.updntm ? "updntm arrow" : "updnal arrow", arrow });
        }
        return controls;
    }

    void clickPanelControl()
    {
        auto controls = panelControls();
        std::erase_if(controls, [](const auto& control) { return !control.second->isVisible(); });
        if (controls.empty()) {
            log("click on the panel: none shown");
            return;
        }
        const auto& [name, widget] = controls[static_cast<std::size_t>(pick(int(controls.size())))];
        log(std::string("click ") + name);
        QTest::mouseClick(widget, Qt::LeftButton);
        QApplication::processEvents();
    }

    void pressOnTheWindow()
    {
        static const Qt::MouseButton buttons[]
            = { Qt::RightButton, Qt::RightButton, Qt::LeftButton, Qt::MiddleButton };
        const Qt::MouseButton button = buttons[pick(4)];
        frmclock& f = *window;
        const QSize inner
            = surface().size().boundedTo(window->window().size() - QSize(0, window->menuBar().height()));
        QPoint at;
        std::string where;
        switch (pick(5)) {
        case 0:
            at = QPoint(pick(inner.width()), pick(inner.height()));
            where = "anywhere";
            break;
        case 1:
            at = centreOf(f.labnum[static_cast<std::size_t>(pick(12))]);
            where = "a numeral";
            break;
        case 2:
            at = centreOf(f.labtime);
            where = "the readout";
            break;
        case 3:
            at = centreOf(f.frSettings.widget());
            where = "the panel";
            break;
        default:
            at = QPoint(int(f.centx * 567 / 15), int(f.centy * 567 / 15));
            where = "the hub";
            break;
        }
        // Only what the window shows can be clicked.
        if (!QRect(QPoint(0, 0), inner).contains(at)) {
            at = QPoint(pick(inner.width()), pick(inner.height()));
            where += " (not shown: anywhere)";
        }
        // Text boxes answer a right click with a blocking menu of their own.
        QWidget* under = surface().childAt(at);
        if (button == Qt::RightButton && qobject_cast<QLineEdit*>(under)) {
            log("right click on a field: skipped");
            return;
        }
        log("mouse button " + std::to_string(int(button)) + " on " + where);
        mouseAt(at, button);
    }

    // The user picks one item of the pop-up menu, or none.
    void chooseFromPopup(QMenu& menu)
    {
        ++popups;
        EXPECT_TRUE(window->mnusettings.enabled()) << "a pop-up while the Settings menu is disabled";
        std::vector<QAction*> reachable;
        std::function<void(QMenu&)> walk = [&](QMenu& items) {
            for (QAction* action : items.actions()) {
                if (!action->isVisible() || !action->isEnabled())
                    continue;
                if (action->menu())
                    walk(*action->menu());
                else
                    reachable.push_back(action);
            }
        };
        walk(menu);
        if (reachable.empty() || chance(0.3)) {
            log("  pop-up closed");
            return;
        }
        QAction* chosen = reachable[static_cast<std::size_t>(pick(int(reachable.size())))];
        log("  pop-up item " + chosen->text().toStdString());
        chosen->trigger();
    }

    // The About window opened from its menu, a few things done while it is
    // open, then closed by "Bye" or by its close box.
    void throughAbout()
    {
        log("About");
        bool handled = false;
        QTimer::singleShot(0, [&] {
            auto* about = dynamic_cast<frmabout*>(runtime.activeForm());
            if (!about)
                return;
            handled = true;
            for (int i = pick(3); i > 0; --i)
                moveClock();
            key(Qt::Key_F4); // the clock window takes no keys while it is open
            if (chance(0.5))
                QTest::mouseClick(&about->Command1.widget(), Qt::LeftButton);
            else
                about->window().close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto* about = dynamic_cast<frmabout*>(runtime.activeForm()))
                about->Unload();
        });
        guard.start(5000);
        window->mnuabout.click();
        ASSERT_TRUE(handled) << "the About window was not the active one";
        ASSERT_EQ(runtime.activeForm(), window.get());
    }

    // ----- One random event.
    void event()
    {
        static const Qt::Key functionKeys[] = { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5 };
        switch (pick(20)) {
        case 0:
        case 1:
        case 2: {
            const Qt::Key k = functionKeys[pick(5)];
            log("key F" + std::to_string(k - Qt::Key_F1 + 1));
            key(k);
            break;
        }
        case 3:
            log("key Tab");
            key(Qt::Key_Tab);
            break;
        case 4:
            log("key Shift+Tab");
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case 5:
            log("key Escape");
            key(Qt::Key_Escape);
            break;
        case 6:
            log("key Up or Down");
            key(chance(0.5) ? Qt::Key_Up : Qt::Key_Down);
            break;
        case 7:
            log("key Space");
            key(Qt::Key_Space);
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            clickPanelControl();
            break;
        case 12: {
            forms::UpDown& updown = chance(0.5) ? window->updntm : window->updnal;
            log(&updown == &window->updntm ? "step updntm" : "step updnal");
            chance(0.5) ? updown.stepUp() : updown.stepDown();
            break;
        }
        case 13:
        case 14:
            pressOnTheWindow();
            break;
        case 15:
            if (chance(0.1))
                throughAbout();
            else
                moveClock();
            break;
        case 16:
            if (chance(0.5)) {
                setter.refuseWith("Automatic time synchronization is enabled");
                log("the setter now refuses");
            } else {
                setter.accept();
                log("the setter now accepts");
            }
            break;
        default:
            moveClock();
            break;
        }
    }

    // ----- What must hold after every event.
    static bool validNumber(const QString& text, int low, int high)
    {
        static const QRegularExpression plain(QStringLiteral("^(0|[1-9][0-9]?)$"));
        return plain.match(text).hasMatch() && text.toInt() >= low && text.toInt() <= high;
    }

    void checkState()
    {
        frmclock& f = *window;
        const bool digital = f.mnudig.checked();
        const bool open = f.frSettings.visible();
        ASSERT_NE(f.mnuanl.checked(), f.mnudig.checked()) << "not exactly one mode checked";
        ASSERT_NE(f.mnumodal1.checked(), f.mnumodal2.checked()) << "not exactly one style checked";
        ASSERT_EQ(f.mnustyle.enabled(), !digital);
        ASSERT_EQ(f.mnusettings.enabled(), !open) << "the Settings menu and the panel disagree";
        ASSERT_LE(f.seltmhr + f.seltmmin + f.seltmsec + f.seltmampm, 1) << "two time fields selected";
        ASSERT_LE(f.selalhr + f.selalmin + f.selalsec + f.selalampm, 1) << "two alarm fields selected";
        ASSERT_NE(f.optalmon.value(), f.optalmoff.value()) << "the alarm neither on nor off";
        if (open) {
            ASSERT_EQ(f.cmdapply.enabled(), !f.timelive) << "Apply and the time edit disagree";
        } else {
            ASSERT_TRUE(f.timelive) << "a time edit outlived the panel";
        }

        const float expectedWidth = open ? 3480 : 5175;
        const float expectedHeight = open ? 3810 : (digital ? 1665 : 6495);
        ASSERT_EQ(f.width(), expectedWidth);
        ASSERT_EQ(f.height(), expectedHeight);

        ASSERT_EQ(f.labtime.visible(), digital);
        for (std::size_t k = 0; k < 12; ++k)
            ASSERT_EQ(f.labnum[k].visible(), !digital);
        ASSERT_EQ(f.lnsec.visible(), !digital);
        ASSERT_EQ(f.lnsect1.visible(), !digital && f.mnumodal2.checked());

        for (forms::TextBox* hour : { &f.txthrt, &f.txthra })
            ASSERT_TRUE(validNumber(hour->text(), 1, 12))
                << "hour field \"" << hour->text().toStdString() << '"';
        for (forms::TextBox* number : { &f.txtmint, &f.txtsect, &f.txtmina, &f.txtseca })
            ASSERT_TRUE(validNumber(number->text(), 0, 59))
                << "minute or second field \"" << number->text().toStdString() << '"';
        for (forms::TextBox* ampm : { &f.txtampmt, &f.txtampmal })
            ASSERT_TRUE(ampm->text() == "AM" || ampm->text() == "PM")
                << "AM/PM field \"" << ampm->text().toStdString() << '"';
    }

    std::mt19937 random;
    forms::FakeClock clock { QDateTime(QDate(2026, 3, 28), QTime(22, 15, 0), Qt::LocalTime) };
    forms::FakeSetter setter { &clock };
    forms::Runtime runtime { clock, setter };
    std::unique_ptr<frmclock> window;
    std::deque<std::string> recent;
    int beeps = 0;
    int alarms = 0;
    int refusals = 0;
    int popups = 0;
};

TEST_F(Storm, TheWindowStaysInAStateItsDesignAllows)
{
    const std::uint32_t seed = stormSeed();
    window = std::make_unique<frmclock>(runtime);
    window->Show();
    window->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window()));
    // The designed size holds until a command sets one; start from analog's.
    window->mnuanl.click();
    tick();

    for (int n = 0; n < stormEvents; ++n) {
        event();
        checkState();
        if (HasFatalFailure()) {
            ADD_FAILURE() << "seed " << seed << ", event " << n << "; the last events:\n" << history();
            return;
        }
    }
    // The storm reached what it was meant to.
    EXPECT_GT(alarms, 0) << "the alarm never fired";
    EXPECT_EQ(beeps, alarms);
    EXPECT_GT(popups, 0) << "no pop-up menu";
    EXPECT_GT(setter.requests().size(), 0u) << "the clock was never set";
    EXPECT_GT(refusals, 0) << "no refusal shown";
    std::printf("seed %u: %d events, %d alarms, %d pop-ups, %zu clock settings, %d refusals\n", seed,
        stormEvents, alarms, popups, setter.requests().size(), refusals);
}

}
