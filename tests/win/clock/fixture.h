#pragma once

// The clock window offscreen, driven by hand: a fake clock that the test sets,
// a fake clock setter that records what it is asked (it never touches the
// machine's clock), a beep counter, and a message-box recorder in place of the
// modal box. Timers are manual: a tick runs only when the test calls tick().
//
//     class MyTest : public clocktest::ClockWindowTest {};
//     TEST_F(MyTest, Something) {
//         start(clocktest::at(7, 30, 0));   // Load, show, first Activate
//         tick(clocktest::at(7, 30, 1));    // one Timer1 tick at that time
//         EXPECT_EQ(form().txtsect.text(), "1");
//     }
//
// Needs a QApplication for the whole test run: link test_main.cpp from this
// folder (it creates one, offscreen when no platform is chosen).

#include "frmclock.h"

#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Lets a failing check print the texts it compared.
inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }

namespace clocktest {

// A local date-time on a fixed day.
inline QDateTime at(int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(2026, 3, 1), QTime(hour, minute, second, msec), Qt::LocalTime);
}

struct MessageBox {
    QString prompt;
    QString title;
};

// The clock window, told of every circle it draws (the dial dots, the hub).
class WatchedClock final : public frmclock {
public:
    using frmclock::frmclock;

    std::function<void(float x, float y, float radius)> oncircle;

    void Circle(float x, float y, float radius) override
    {
        if (oncircle)
            oncircle(x, y, radius);
        frmclock::Circle(x, y, radius);
    }
};

class ClockWindowTest : public ::testing::Test {
protected:
    ClockWindowTest()
    {
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {}); // "AM", "PM", C locale dates
        runtime.setBeepHook([this] { ++beeps; });
        runtime.setMsgBoxHook([this](const QString& prompt, const QString& title) {
            boxes.push_back({ prompt, title });
            // What happens while the box is open: ticks keep coming.
            if (whileBoxOpen)
                whileBoxOpen();
        });
    }

    // Creates the window with the clock at `now`, without loading it.
    WatchedClock& create(const QDateTime& now)
    {
        clock.set(now);
        m_form = std::make_unique<WatchedClock>(runtime);
        return *m_form;
    }

    // Creates the window, loads and shows it (Load, then the first Activate).
    WatchedClock& start(const QDateTime& now)
    {
        create(now);
        m_form->Show();
        return *m_form;
    }

    // Sets the clock and runs one tick of Timer1.
    void tick(const QDateTime& now)
    {
        clock.set(now);
        m_form->Timer1.fire();
    }

    WatchedClock& form() { return *m_form; }

    forms::FakeClock clock;
    forms::FakeSetter setter { &clock };
    forms::Runtime runtime { clock, setter };
    int beeps = 0;
    std::vector<MessageBox> boxes;
    // Runs inside the message box hook, as if while the box were open.
    std::function<void()> whileBoxOpen;

private:
    std::unique_ptr<WatchedClock> m_form;
};

// A clock that moves one millisecond on every reading, so that readings taken
// one after another fall on both sides of a boundary. It counts its readings.
class CreepingClock final : public forms::Clock {
public:
    void set(QDateTime next) { m_next = std::move(next); }
    int readings() const { return m_readings; }

    QDateTime now() const override
    {
        ++m_readings;
        const QDateTime reading = m_next;
        m_next = m_next.addMSecs(1);
        return reading;
    }

private:
    mutable QDateTime m_next;
    mutable int m_readings = 0;
};

// The clock window over a CreepingClock; otherwise as ClockWindowTest (manual
// timers, fake setter, "AM"/"PM").
class CreepingClockTest : public ::testing::Test {
protected:
    CreepingClockTest()
    {
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {});
    }

    // A fresh window, loaded and shown with the clock at `now`.
    frmclock& start(const QDateTime& now)
    {
        clock.set(now);
        m_form = std::make_unique<frmclock>(runtime);
        m_form->Show();
        return *m_form;
    }

    // Sets the clock and runs Timer1's handler. Not through Timer1 itself,
    // which reads the clock to re-arm before the handler runs.
    void tick(const QDateTime& now)
    {
        clock.set(now);
        m_form->Timer1_Timer();
    }

    frmclock& form() { return *m_form; }

    CreepingClock clock;
    forms::FakeSetter setter;
    forms::Runtime runtime { clock, setter };

private:
    std::unique_ptr<frmclock> m_form;
};

}
