#include "forms/clocksetter/timedated_setter.h"

#include "forms/clocksetter/local_time.h"

#include <QDBusError>
#include <QDBusMessage>

namespace forms {

namespace {

    QString describe(const QString& message, const QString& errorName)
    {
        if (message.isEmpty())
            return errorName;
        if (errorName.isEmpty())
            return message;
        return QStringLiteral("%1 (%2)").arg(message, errorName);
    }

}

TimedatedSetter::TimedatedSetter(const Clock& today, QDBusConnection bus, int replyTimeoutMs)
    : m_today(today)
    , m_bus(std::move(bus))
    , m_replyTimeoutMs(replyTimeoutMs)
{
}

QString TimedatedSetter::serviceName() { return QStringLiteral("org.freedesktop.timedate1"); }

std::optional<ClockRefusal> TimedatedSetter::setTimeOfDay(QTime timeOfDay)
{
    const auto instant = utcInstantOf(m_today.now().date(), timeOfDay);
    if (const auto* refusal = std::get_if<ClockRefusal>(&instant))
        return *refusal;

    if (!m_bus.isConnected()) {
        const QDBusError error = m_bus.lastError();
        return ClockRefusal {
            QStringLiteral("The system bus is not available: %1").arg(describe(error.message(), error.name()))
        };
    }

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(),
        QStringLiteral("/org/freedesktop/timedate1"), serviceName(), QStringLiteral("SetTime"));
    const bool relative = false;
    const bool interactive = true;
    call << qlonglong(std::get<UtcInstant>(instant).microseconds()) << relative << interactive;

    // Blocking keeps the handler that asked run to completion before the next tick.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_replyTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    if (reply.type() == QDBusMessage::ErrorMessage)
        return ClockRefusal { describe(reply.errorMessage(), reply.errorName()) };
    return ClockRefusal { QStringLiteral("No reply from %1").arg(serviceName()) };
}

}
