#pragma once

#include <QTime>

#include <functional>
#include <memory>

class QTimer;

namespace forms {

class Form;
class Runtime;

struct TimerDesign {
    int interval = 0; // milliseconds; 0 stops the timer
    bool enabled = true;
};

// Raises onTimer every Interval milliseconds while enabled. A plain repeating
// timer drifts against the system clock and its ticks fall anywhere inside a
// second, so a display fed by it skips or repeats seconds. This one re-arms a
// precise single shot on each tick for just after the next whole multiple of
// Interval on the clock (tickMargin ms past it): with Interval 1000 every tick
// falls a few milliseconds into a new second. It is re-armed before onTimer
// runs, so it keeps ticking while onTimer shows a modal box (and a tick can
// then arrive inside the handler of the previous one).
class Timer {
public:
    static constexpr int tickMargin = 5;

    Timer(Form& form, const TimerDesign& design = {});
    Timer(Runtime& runtime, const TimerDesign& design = {});
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    std::function<void()> onTimer;

    // Milliseconds from `now` to the next tick: to the next whole multiple of
    // the interval within the day, plus tickMargin.
    static int delayToNextTick(QTime now, int intervalMs);

    // Runs a tick now, as if it had come due (re-arms, then onTimer).
    void fire();
    // Re-arms from the clock's current time (after the clock was set).
    void realign();
    // Whether a tick is pending on the event loop, and in how many ms.
    bool armed() const;
    int armedDelay() const { return m_armedDelay; }

private:
    void arm();

    Runtime& m_runtime;
    std::unique_ptr<QTimer> m_timer;
    int m_interval;
    bool m_enabled;
    int m_armedDelay = -1;
};

}
