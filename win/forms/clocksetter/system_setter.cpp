#include "forms/clocksetter/system_setter.h"

#include "forms/clocksetter/local_time.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>

namespace forms {

SystemSetter::SystemSetter(
    const Clock& today, QDBusConnection bus, SetRealtimeClock setRealtimeClock, int replyTimeoutMs)
    : m_today(today)
    , m_bus(bus)
    , m_timedated(today, bus, replyTimeoutMs)
    , m_direct(today, setRealtimeClock)
{
}

std::unique_ptr<SystemSetter> SystemSetter::forThisMachine(const Clock& today)
{
    return std::make_unique<SystemSetter>(today, QDBusConnection::systemBus(), &::clock_settime);
}

std::optional<QString> SystemSetter::whyNoTimeService() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return QStringLiteral("the system bus is not available (%1)").arg(m_bus.lastError().message());

    const QString name = TimedatedSetter::serviceName();
    const QDBusReply<bool> registered = m_bus.interface()->isServiceRegistered(name);
    if (registered.isValid() && registered.value())
        return std::nullopt;
    const QDBusReply<QStringList> activatable = m_bus.interface()->activatableServiceNames();
    if (activatable.isValid() && activatable.value().contains(name))
        return std::nullopt;
    return QStringLiteral("%1 is not on the system bus").arg(name);
}

std::optional<ClockRefusal> SystemSetter::setTimeOfDay(QTime timeOfDay)
{
    // A time that does not exist today is refused the same way by either path.
    const auto instant = utcInstantOf(m_today.now().date(), timeOfDay);
    if (const auto* refusal = std::get_if<ClockRefusal>(&instant))
        return *refusal;

    const std::optional<QString> noTimeService = whyNoTimeService();
    if (!noTimeService)
        return m_timedated.setTimeOfDay(timeOfDay);

    auto refusal = m_direct.setTimeOfDay(timeOfDay);
    if (refusal) {
        refusal->reason = QStringLiteral("No time service: %1. Setting the clock directly failed: %2")
                              .arg(*noTimeService, refusal->reason);
    }
    return refusal;
}

}
