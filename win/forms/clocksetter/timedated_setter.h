#pragma once

// forms::TimedatedSetter — sets the clock through systemd-timedated:
// org.freedesktop.timedate1.SetTime(usec, relative=true, interactive=true) on
// the given bus (the system bus for real use; it honours
// DBUS_SYSTEM_BUS_ADDRESS). The request goes as a move of the clock, which
// timedated adds to its clock when it acts, so a wait for polkit's password
// dialog or a busy service does not make it stale.
//
// The call does not block: the answer comes from the event loop when
// timedated replies. polkit may ask the user to authorise and nothing bounds
// how long that takes, so by default no reply timeout applies; a bus that
// loses timedated answers with an error then. A D-Bus error comes back as
// the refusal, "<message> (<error name>)"; an error that means no reply came
// is marked unknown, since timedated may still set the clock.
//
//     forms::TimedatedSetter setter(clock, QDBusConnection::systemBus());
//     setter.setClock({ wanted, clock.now() }, [](auto refusal) { ... });

#include "forms/systemclock.h"

#include <QDBusConnection>

#include <limits>

namespace forms {

class TimedatedSetter final : public ClockSetter {
public:
    // libdbus takes INT_MAX for "no timeout" (DBUS_TIMEOUT_INFINITE).
    static constexpr int noReplyTimeout = std::numeric_limits<int>::max();

    explicit TimedatedSetter(QDBusConnection bus, int replyTimeoutMs = noReplyTimeout);

    void setClock(const ClockRequest& request, Answer answer) override;

    static QString serviceName();

private:
    QDBusConnection m_bus;
    int m_replyTimeoutMs;
};

}
