#pragma once

// forms::SystemSetter — the ClockSetter the window program uses. It asks
// systemd-timedated (TimedatedSetter) when org.freedesktop.timedate1 is on the
// bus or can be started there, and otherwise sets the clock itself
// (ClockSettimeSetter). The refusal is the one of the way tried; when there is
// no time service and the direct way fails, the reason says both. The answer
// comes as the way tried gives it: timedated's from the event loop.
//
//     forms::SystemClock clock;
//     auto setter = forms::SystemSetter::forThisMachine(clock);  // system bus, ::clock_settime
//
// Tests build it with a private bus and a fake clock_settime instead:
//
//     forms::SystemSetter setter(fakeClock, privateBus, &fakeClockSettime);

#include "forms/clocksetter/clock_settime_setter.h"
#include "forms/clocksetter/timedated_setter.h"
#include "forms/systemclock.h"

#include <QDBusConnection>

#include <memory>

namespace forms {

class SystemSetter final : public ClockSetter {
public:
    SystemSetter(const Clock& clock, QDBusConnection bus, SetRealtimeClock setRealtimeClock,
        int replyTimeoutMs = TimedatedSetter::noReplyTimeout);

    // The machine's own: the system bus and the real clock_settime. Never in tests.
    static std::unique_ptr<SystemSetter> forThisMachine(const Clock& clock);

    void setClock(const ClockRequest& request, Answer answer) override;

private:
    // Empty when timedated can be asked; otherwise why not.
    std::optional<QString> whyNoTimeService() const;

    QDBusConnection m_bus;
    TimedatedSetter m_timedated;
    ClockSettimeSetter m_direct;
};

}
