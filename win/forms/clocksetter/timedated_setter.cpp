#include "forms/clocksetter/timedated_setter.h"

#include "forms/clocksetter/local_time.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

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

    // Errors that say no reply came, not that timedated refused.
    bool noReply(const QString& errorName)
    {
        return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout")
            || errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut")
            || errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    }

    std::optional<ClockRefusal> answerOf(const QDBusMessage& reply)
    {
        if (reply.type() == QDBusMessage::ReplyMessage)
            return std::nullopt;
        if (reply.type() == QDBusMessage::ErrorMessage)
            return ClockRefusal { describe(reply.errorMessage(), reply.errorName()),
                noReply(reply.errorName()) };
        return ClockRefusal { QStringLiteral("No reply from %1").arg(TimedatedSetter::serviceName()), true };
    }

}

TimedatedSetter::TimedatedSetter(QDBusConnection bus, int replyTimeoutMs)
    : m_bus(std::move(bus))
    , m_replyTimeoutMs(replyTimeoutMs)
{
}

QString TimedatedSetter::serviceName() { return QStringLiteral("org.freedesktop.timedate1"); }

void TimedatedSetter::setClock(const ClockRequest& request, Answer answer)
{
    const auto move = clockMoveOf(request);
    if (const auto* refusal = std::get_if<ClockRefusal>(&move)) {
        answer(*refusal);
        return;
    }

    if (!m_bus.isConnected()) {
        const QDBusError error = m_bus.lastError();
        answer(ClockRefusal { QStringLiteral("The system bus is not available: %1")
                                  .arg(describe(error.message(), error.name())) });
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(),
        QStringLiteral("/org/freedesktop/timedate1"), serviceName(), QStringLiteral("SetTime"));
    const bool relative = true;
    const bool interactive = true;
    call << qlonglong(std::get<std::int64_t>(move)) << relative << interactive;

    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_replyTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            answer(answerOf(finished->reply()));
        });
}

}
