#include "forms/clocksetter/system_setter.h"

#include "forms/clocksetter/local_time.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>

namespace forms {

SystemSetter::SystemSetter(
    const Clock& clock, QDBusConnection bus, SetRealtimeClock setRealtimeClock, int replyTimeoutMs)
    : m_bus(bus)
    , m_timedated(bus, replyTimeoutMs)
    , m_direct(clock, setRealtimeClock)
{
}

std::unique_ptr<SystemSetter> SystemSetter::forThisMachine(const Clock& clock)
{
    return std::make_unique<SystemSetter>(clock, QDBusConnection::systemBus(), &::clock_settime);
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

void SystemSetter::setClock(const ClockRequest& request, Answer answer)
{
    // A time that does not exist is refused the same way by either path.
    const auto move = clockMoveOf(request);
    if (const auto* refusal = std::get_if<ClockRefusal>(&move)) {
        answer(*refusal);
        return;
    }

    const std::optional<QString> noTimeService = whyNoTimeService();
    if (!noTimeService) {
        m_timedated.setClock(request, std::move(answer));
        return;
    }

    auto refusal = m_direct.setClockNow(request);
    if (refusal) {
        refusal->reason = QStringLiteral("No time service: %1. Setting the clock directly failed: %2")
                              .arg(*noTimeService, refusal->reason);
    }
    answer(refusal);
}

}
