#pragma once

// The clock window offscreen with its settings panel, menus and About window
// driven as a user would: fields selected by the focus, up-downs stepped by
// their arrows, keys sent to the active window, mouse presses sent through the
// window so that they land on whatever lies under the pointer. Pop-up menus
// are recorded instead of shown; message boxes and beeps as in the clock
// window's own tests. No test here sets the machine's clock: the setter is a
// fake that records what it is asked.

#include "fixture.h"

#include "frmabout.h"

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace paneltest {

using clocktest::at;

class PanelTest : public clocktest::ClockWindowTest {
public:
    PanelTest()
    {
        runtime.setPopupHook([this](QMenu& menu, QPoint) { popups.push_back(&menu); });
    }

    // Starts the window at `now`, makes it the active window (keys and the
    // focus need one) and runs the first tick a second later.
    void begin(const QDateTime& now = at(7, 30, 0))
    {
        start(now);
        form().window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form().window()));
        tick(now.addSecs(1));
    }

    // Moves the focus into a field, as a click or Tab would (raises GotFocus
    // unless it already has the focus).
    void select(forms::TextBox& field)
    {
        field.setFocus();
        QApplication::processEvents();
    }

    // Clicks an arrow of an up-down with the mouse.
    static void arrow(forms::UpDown& updown, bool up)
    {
        const auto buttons = updown.widget().findChildren<QToolButton*>();
        for (QToolButton* button : buttons) {
            if (button->arrowType() == (up ? Qt::UpArrow : Qt::DownArrow))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Selects the field and steps the row's up-down until it holds `target`.
    void enter(forms::TextBox& field, forms::UpDown& updown, int target)
    {
        select(field);
        for (int guard = 0; updown.value() != target && guard < 100; ++guard) {
            if (updown.value() < target)
                updown.stepUp();
            else
                updown.stepDown();
        }
        ASSERT_EQ(updown.value(), target);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&form().window(), key, modifiers);
        QApplication::processEvents();
    }

    // A press and release at a point of the window's inner area (pixels),
    // delivered to whatever widget lies there.
    void mouseAt(QPoint inner, Qt::MouseButton button)
    {
        QWidget& surface = form().surface();
        const QPoint inWindow = surface.mapTo(&form().window(), inner);
        QTest::mouseClick(form().window().windowHandle(), button, {}, inWindow);
        QApplication::processEvents();
    }

    // The centre of a control in inner-area pixels.
    QPoint centreOf(const forms::Control& control)
    {
        const QPoint centre = control.pixelRect().center();
        return control.container().surface().mapTo(&form().surface(), centre);
    }

    // Runs `whileOpen` with the About window once it is shown, then closes it
    // with its "Bye" button (or, should the test not, after a while anyway),
    // all inside the About command, which returns when the window unloads.
    void throughAbout(const std::function<void(frmabout&)>& whileOpen)
    {
        bool closed = false;
        QTimer::singleShot(0, [&] {
            auto* about = dynamic_cast<frmabout*>(runtime.activeForm());
            ASSERT_NE(about, nullptr) << "the About window is not the active one";
            if (whileOpen)
                whileOpen(*about);
            if (about->loaded())
                QTest::mouseClick(&about->Command1.widget(), Qt::LeftButton);
            closed = true;
        });
        // A guard against a window that will not close: the test fails, not hangs.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto* about = dynamic_cast<frmabout*>(runtime.activeForm()))
                about->Unload();
        });
        guard.start(5000);
        form().mnuabout.click();
        EXPECT_TRUE(closed) << "the About window was not closed by its button";
    }

    // The eight fields, time row then alarm row.
    std::vector<QString> fields()
    {
        frmclock& f = form();
        return { f.txthrt.text(), f.txtmint.text(), f.txtsect.text(), f.txtampmt.text(), f.txthra.text(),
            f.txtmina.text(), f.txtseca.text(), f.txtampmal.text() };
    }

    std::vector<QMenu*> popups;
};

}
