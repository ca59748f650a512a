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
// loses timedated answers with an error then.
//
// Who sent an error decides what it means. One from timedated itself is a
// refusal, also its NoReply (it gave up waiting for polkit: authorisation
// took too long). A NoReply, time-out or disconnection from the bus or from
// our own end leaves it not known, since timedated may still act. Other
// errors from the bus are refusals: the call never reached timedated.
// Reasons read "<message> (<error name>)".
//
//     forms::TimedatedSetter setter(QDBusConnection::systemBus());
//     setter.setClock({ wanted, clock.now() }, [](forms::ClockOutcome outcome) { ... });

#include "forms/systemclock.h"

#include <QDBusConnection>

#include <cstdint>
#include <limits>

class QDBusMessage;

namespace forms {

class TimedatedSetter final : public ClockSetter {
public:
    // libdbus takes INT_MAX for "no timeout" (DBUS_TIMEOUT_INFINITE).
    static constexpr int noReplyTimeout = std::numeric_limits<int>::max();

    explicit TimedatedSetter(QDBusConnection bus, int replyTimeoutMs = noReplyTimeout);

    void setClock(const ClockRequest& request, Answer answer) override;

    // Asks timedated on `bus` to move the clock by `microseconds`.
    static void moveClock(
        const QDBusConnection& bus, std::int64_t microseconds, int replyTimeoutMs, Answer answer);

    // The SetTime call that moves the clock by `microseconds`.
    static QDBusMessage setTimeCall(std::int64_t microseconds);
    // What a reply to SetTime means.
    static ClockOutcome outcomeOf(const QDBusMessage& reply);

    static QString serviceName();
    // "<message> (<error name>)", either alone where the other is empty.
    static QString describe(const QString& message, const QString& errorName);

private:
    QDBusConnection m_bus;
    int m_replyTimeoutMs;
};

}
