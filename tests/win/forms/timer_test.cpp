#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/label.h"
#include "forms/line.h"
#include "forms/timer.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using forms::Timer;

struct DelayCase {
    QTime now;
    int interval;
    int delay;
};

class TimerDelay : public testing::TestWithParam<DelayCase> { };

TEST_P(TimerDelay, FallsJustAfterTheNextWholeInterval)
{
    EXPECT_EQ(Timer::delayToNextTick(GetParam().now, GetParam().interval), GetParam().delay);
}

constexpr int m = Timer::tickMargin;

INSTANTIATE_TEST_SUITE_P(Times, TimerDelay,
    testing::Values(DelayCase { QTime(7, 5, 9, 0), 1000, 1000 + m }, // on the second: the next one
        DelayCase { QTime(7, 5, 9, 1), 1000, 999 + m }, DelayCase { QTime(7, 5, 9, 500), 1000, 500 + m },
        DelayCase { QTime(7, 5, 9, 999), 1000, 1 + m },
        DelayCase { QTime(7, 5, 9, m), 1000, 1000 }, // a tick on time re-arms for a full second
        DelayCase { QTime(23, 59, 59, 700), 1000, 300 + m }, // over midnight
        DelayCase { QTime(0, 0, 0, 250), 500, 250 + m },
        DelayCase { QTime(0, 0, 1, 100), 60000, 58900 + m }));

// Ticks that arrive a little late, as real timers do, still land one in each
// second: no second is skipped and none comes twice.
TEST(TimerCadence, EachTickShowsTheNextSecond)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> lateness(0, 40);
    QTime now(7, 5, 9, 731);
    int shown = now.second();
    for (int tick = 0; tick < 5000; ++tick) {
        now = now.addMSecs(Timer::delayToNextTick(now, 1000) + lateness(random));
        const int second = now.second();
        ASSERT_EQ(second, (shown + 1) % 60)
            << "tick " << tick << " at " << now.toString("hh:mm:ss.zzz").toStdString();
        shown = second;
    }
}

class TimerTicks : public FormsTest { };

TEST_F(TimerTicks, FiredByHandAndArmedFromTheClock)
{
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9, 250)));
    Timer timer(runtime, { .interval = 1000 });
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    EXPECT_EQ(timer.armedDelay(), 750 + m);
    clock.advance(760);
    timer.fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer.armedDelay(), 1000 + m - 10);

    timer.setEnabled(false);
    timer.fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.armed());
    timer.setEnabled(true);
    timer.setInterval(0);
    EXPECT_FALSE(timer.armed());
}

TEST_F(TimerTicks, SettingTheClockRealignsTheTimers)
{
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9, 100)));
    Timer timer(runtime, { .interval = 1000 });
    // A slow answer: the timer keeps its alignment until the clock has moved.
    setter.holdAnswers();
    bool set = false;
    runtime.SetTime(
        clock.now(), QStringLiteral("19:0:0"), [&](forms::ClockOutcome outcome) { set = outcome.isSet(); });
    EXPECT_EQ(timer.armedDelay(), 900 + m);
    setter.answerHeld();
    ASSERT_TRUE(set);
    // The fake setter moved the fake clock to 19:00:00.000.
    EXPECT_EQ(timer.armedDelay(), 1000 + m);
}

// The real event loop: ticks keep coming while a modal box is open inside
// the handler of an earlier tick.
TEST_F(TimerTicks, KeepTickingWhileAModalBoxIsOpen)
{
    runtime.setTimersManual(false);
    runtime.setMsgBoxHook({});
    // Close to a whole second on the fake clock, which stands still: every
    // tick is re-armed a few ms ahead.
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(7, 30, 9, 995)));
    Timer timer(runtime, { .interval = 1000 });
    int ticks = 0;
    int ticksWhileOpen = 0;
    bool open = false;
    timer.onTimer = [&] {
        ++ticks;
        if (open) {
            // Closed by the ticks themselves, so a loaded machine that delays
            // them cannot close the box first.
            if (++ticksWhileOpen == 2) {
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
            }
            return;
        }
        if (ticks == 1) {
            open = true;
            // A deadline, should the ticks stop while the box is open.
            QTimer::singleShot(5000, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
            });
            runtime.MsgBox(
                QStringLiteral("Alaram time!!!!"), forms::MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
            open = false;
            timer.setEnabled(false);
        }
    };
    QElapsedTimer waited;
    waited.start();
    while (ticks == 0 || open || timer.enabled()) {
        if (waited.elapsed() > 10000)
            break;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_GE(ticks, 1);
    EXPECT_GE(ticksWhileOpen, 2);
}

// What a tick changes is painted and on the screen (the window's backing
// store) when its handler returns, without another pass of the event loop;
// before a loop of the handler's own (a message box) it is there too.
class TickPaint : public FormsTest {
protected:
    TickPaint()
    {
        forms::FormDesign design;
        design.clientWidth = 3000;
        design.clientHeight = 1500;
        design.backColor = forms::colors::white;
        design.borderStyle = forms::BorderStyle::FixedSingle;
        form = std::make_unique<forms::Form>(runtime, design);
        readout = std::make_unique<forms::Label>(*form,
            forms::LabelDesign { .caption = QStringLiteral(" 07:30:58"),
                .place = { 0, 300, 0, 0 },
                .autoSize = true,
                .font = { "Times New Roman", 24 } });
        hand = std::make_unique<forms::Line>(*form, forms::LineDesign { 100, 100, 2000, 1200 });
        form->Show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // The screen's pixels against the window painted afresh, as they are
    // now: no events are processed first.
    bool screenIsCurrent() const
    {
        QWidget& window = form->window();
        QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            return false;
        const QImage screen = static_cast<const QImage*>(device)->convertToFormat(QImage::Format_RGB32);
        return screen == window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<forms::Form> form;
    std::unique_ptr<forms::Label> readout;
    std::unique_ptr<forms::Line> hand;
};

TEST_F(TickPaint, IsOnTheScreenWhenTheHandlerReturns)
{
    ASSERT_TRUE(screenIsCurrent());
    forms::Timer timer(*form, { .interval = 1000 });
    timer.onTimer = [&] {
        readout->setCaption(QStringLiteral(" 07:30:59"));
        hand->setEnds(100, 100, 2500, 300);
    };
    timer.fire();
    EXPECT_TRUE(screenIsCurrent());
    // A change outside a tick is painted by the event loop, as before.
    readout->setCaption(QStringLiteral(" 07:31:00"));
    EXPECT_FALSE(screenIsCurrent());
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(screenIsCurrent());
}

TEST_F(TickPaint, IsOnTheScreenBeforeAMessageBoxOfTheHandler)
{
    forms::Timer timer(*form, { .interval = 1000 });
    bool currentUnderTheBox = false;
    runtime.setMsgBoxHook([&](const QString&, const QString&) { currentUnderTheBox = screenIsCurrent(); });
    timer.onTimer = [&] {
        readout->setCaption(QStringLiteral(" 07:30:59"));
        runtime.MsgBox(QStringLiteral("Alaram time!!!!"));
        // After the box, changes are painted as any outside a tick.
        hand->setEnds(100, 100, 2500, 300);
    };
    timer.fire();
    EXPECT_TRUE(currentUnderTheBox);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(screenIsCurrent());
}

// A form unloaded by a tick's handler and shown again later paints its
// changes as before: it holds none back.
TEST_F(TickPaint, AFormUnloadedInATickPaintsAgainOnceShown)
{
    forms::Timer timer(runtime, { .interval = 1000 });
    timer.onTimer = [&] {
        readout->setCaption(QStringLiteral(" 07:30:59"));
        form->Unload();
    };
    timer.fire();
    form->Show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    readout->setCaption(QStringLiteral(" 07:31:00"));
    hand->setEnds(100, 100, 2500, 300);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(screenIsCurrent());
}

}
