/*
 * Keeps one single-shot timer aimed at ticks aligned to the runtime's clock. A new interval, a new
 * enabled state, a tick and a realign all go through arm(), which drops the pending shot and works
 * out a fresh delay. The runtime is told when a timer is created and destroyed.
 */
#include "timer.h"

#include "form.h"
#include "handler.h"
#include "runtime.h"

#include <QTimer>

namespace forms {

Timer::Timer(Form& form, const TimerDesign& design)
    : Timer(form.runtime(), design)
{
}

Timer::Timer(Runtime& runtime, const TimerDesign& design)
    : m_runtime(runtime)
    , m_timer(std::make_unique<QTimer>())
    , m_interval(design.interval)
    , m_enabled(design.enabled)
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { fire(); });
    m_runtime.timerCreated(*this);
    arm();
}

Timer::~Timer() { m_runtime.timerDestroyed(*this); }

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    arm();
}

void Timer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    arm();
}

int Timer::delayToNextTick(QTime now, int intervalMs)
{
    if (intervalMs <= 0)
        return 0;
    if (!now.isValid())
        return intervalMs;
    const long long sinceMidnight = now.msecsSinceStartOfDay();
    const long long intoInterval = sinceMidnight % intervalMs;
    // At 12:00:00.300 with an interval of 1000, 300 ms have passed, so the delay is 700 + 5 = 705.
    // Exactly on a multiple it is a whole interval plus the margin, never 0.
    return static_cast<int>(intervalMs - intoInterval) + tickMargin;
}

void Timer::fire()
{
    if (!m_enabled || m_interval <= 0)
        return;
    // Armed first: a modal box opened by onTimer must not stop the ticks.
    arm();
    if (!onTimer)
        return;
    m_runtime.holdPaint();
    runHandler("Timer", onTimer);
    m_runtime.paintHeld();
}

void Timer::realign() { arm(); }

bool Timer::armed() const { return m_armedDelay >= 0; }

void Timer::arm()
{
    m_timer->stop();
    if (!m_enabled || m_interval <= 0) {
        m_armedDelay = -1;
        return;
    }
    m_armedDelay = delayToNextTick(m_runtime.clock().timeOfDay(), m_interval);
    // With manual timers the delay is still recorded, so armed() is true although no shot was
    // started.
    if (!m_runtime.timersManual())
        m_timer->start(m_armedDelay);
}

}
