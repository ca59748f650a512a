#pragma once

// forms::TimedatedSetter — sets the time of day through systemd-timedated:
// org.freedesktop.timedate1.SetTime(usec_utc, relative=false, interactive=true)
// on the given bus (the system bus for real use; it honours
// DBUS_SYSTEM_BUS_ADDRESS). Today's date comes from `today`. polkit may ask the
// user to authorise, so the reply is awaited for up to `replyTimeoutMs`.
// A D-Bus error comes back as the refusal: "<message> (<error name>)".
//
//     forms::TimedatedSetter setter(clock, QDBusConnection::systemBus());
//     if (auto refusal = setter.setTimeOfDay(QTime(19, 5, 9))) show(refusal->reason);

#include "forms/systemclock.h"

#include <QDBusConnection>

namespace forms {

class TimedatedSetter final : public ClockSetter {
public:
    static constexpr int defaultReplyTimeoutMs = 2 * 60 * 1000;

    TimedatedSetter(const Clock& today, QDBusConnection bus, int replyTimeoutMs = defaultReplyTimeoutMs);

    std::optional<ClockRefusal> setTimeOfDay(QTime) override;

    static QString serviceName();

private:
    const Clock& m_today;
    QDBusConnection m_bus;
    int m_replyTimeoutMs;
};

}
