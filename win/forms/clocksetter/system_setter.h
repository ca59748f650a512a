#pragma once

// forms::SystemSetter — the ClockSetter the window program uses. It asks
// systemd-timedated (TimedatedSetter) and sets the clock itself
// (ClockSettimeSetter) only where the bus says there is no time service: the
// bus answers SetTime with ServiceUnknown (timedated neither runs nor can be
// started), or no bus runs at all (its socket is missing or refuses). A call
// that times out or a connection that is lost or stalls never leads there:
// its error is the answer, and nothing is set. Nothing waits on the bus: the
// one call is asynchronous and the answer comes from the event loop. The move
// of the clock is worked out once, when asked, whichever way sets it.
//
// The connection is made on a thread of its own (a stalled bus holds its
// Hello for up to 25 s); requests made meanwhile wait for it. A connection
// that was lost is made again at the next request.
//
//     forms::SystemClock clock;
//     auto setter = forms::SystemSetter::forThisMachine(clock);  // system bus, ::clock_settime
//
// Tests build it with a private bus and a fake clock_settime instead:
//
//     forms::SystemSetter setter(fakeClock, privateBus, &fakeClockSettime);

#include "forms/clocksetter/clock_settime_setter.h"
#include "forms/clocksetter/local_time.h"
#include "forms/clocksetter/timedated_setter.h"
#include "forms/systemclock.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace forms {

class SystemSetter final : public ClockSetter {
public:
    // Makes a connection to the bus; called again when the last one was lost.
    using Connect = std::function<QDBusConnection()>;

    SystemSetter(const Clock& clock, Connect connect, SetRealtimeClock setRealtimeClock,
        int replyTimeoutMs = TimedatedSetter::noReplyTimeout);
    // One connection, never made again.
    SystemSetter(const Clock& clock, QDBusConnection bus, SetRealtimeClock setRealtimeClock,
        int replyTimeoutMs = TimedatedSetter::noReplyTimeout);

    // The machine's own: the system bus and the real clock_settime. Never in tests.
    static std::unique_ptr<SystemSetter> forThisMachine(const Clock& clock);

    void setClock(const ClockRequest& request, Answer answer) override;

private:
    void startConnecting();
    void sendWaiting();
    void send(const ClockMove& move, Answer answer);
    // Sets the clock itself; `why` says why there is no time service.
    void setDirectly(
        std::int64_t microseconds, const QString& note, const QString& why, const Answer& answer);

    Connect m_connect;
    std::optional<QDBusConnection> m_bus;
    bool m_connecting = false;
    // Requests that wait for the connection.
    std::vector<std::pair<ClockMove, Answer>> m_waiting;
    int m_replyTimeoutMs;
    ClockSettimeSetter m_direct;
    // Late answers die with the setter.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

}
