/*
 * Sends a SetTime call over D-Bus without blocking and turns the reply into a ClockOutcome.
 * setClock works out the move, moveClock sends the message that setTimeCall builds, and the
 * watcher's finished handler passes the reply through outcomeOf to the answer. A request that
 * cannot be resolved, or a bus that is not connected, is answered at once, before setClock
 * returns, so callers must be ready for both timings. The static functions use no setter state,
 * which lets SystemSetter build calls and read replies on a connection of its own.
 */
#include "forms/clocksetter/timedated_setter.h"

#include "forms/clocksetter/local_time.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace forms {

namespace {

    // Errors that say no reply came.
    bool noReply(const QString& errorName)
    {
        return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout")
            || errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut")
            || errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    }

    // A unique connection name (":1.42") is a peer on the bus: here, the
    // one that owns timedated's name. The bus signs as org.freedesktop.DBus;
    // errors libdbus makes up at our own end carry no sender.
    bool fromAPeer(const QString& sender) { return sender.startsWith(QLatin1Char(':')); }

    QString theBus() { return QStringLiteral("the system bus"); }

}

TimedatedSetter::TimedatedSetter(QDBusConnection bus, int replyTimeoutMs)
    : m_bus(std::move(bus))
    , m_replyTimeoutMs(replyTimeoutMs)
{
}

QString TimedatedSetter::serviceName() { return QStringLiteral("org.freedesktop.timedate1"); }

QString TimedatedSetter::describe(const QString& message, const QString& errorName)
{
    // With both texts empty a fixed phrase stands in, so a reason is never blank.
    if (message.isEmpty())
        return errorName.isEmpty() ? QStringLiteral("no reason given") : errorName;
    if (errorName.isEmpty())
        return message;
    return QStringLiteral("%1 (%2)").arg(message, errorName);
}

ClockOutcome TimedatedSetter::outcomeOf(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return ClockOutcome::set();
    // Neither a return nor an error tells nothing about whether the clock was moved, so the
    // outcome stays open.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return ClockOutcome::notKnown(QStringLiteral("No reply from %1").arg(serviceName()), theBus());

    const QString reason = describe(reply.errorMessage(), reply.errorName());
    // The sender is looked at before the error name, because the same NoReply is a refusal when it
    // comes from ":1.42" and not known when it carries no such sender.
    if (fromAPeer(reply.service())) {
        if (noReply(reply.errorName())) {
            return ClockOutcome::refused(
                QStringLiteral("Authorization took too long: %1 stopped waiting for it: %2")
                    .arg(serviceName(), reason),
                serviceName());
        }
        return ClockOutcome::refused(reason, serviceName());
    }
    if (noReply(reply.errorName()))
        return ClockOutcome::notKnown(reason, theBus());
    return ClockOutcome::refused(reason, theBus());
}

QDBusMessage TimedatedSetter::setTimeCall(std::int64_t microseconds)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(),
        QStringLiteral("/org/freedesktop/timedate1"), serviceName(), QStringLiteral("SetTime"));
    const bool relative = true;
    const bool interactive = true;
    // The C++ types fix the D-Bus signature, xbb: a qlonglong goes out as a 64-bit integer, and a
    // plain int would not match the method.
    call << qlonglong(microseconds) << relative << interactive;
    return call;
}

void TimedatedSetter::moveClock(
    const QDBusConnection& bus, std::int64_t microseconds, int replyTimeoutMs, Answer answer)
{
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        answer(ClockOutcome::refused(QStringLiteral("The system bus is not available: %1")
                                         .arg(describe(error.message(), error.name())),
            theBus()));
        return;
    }

    // The watcher has no parent and the handler holds only the answer, so the answer can still
    // come after the setter is gone; whatever the callback captures must live that long.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(setTimeCall(microseconds), replyTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
            // Deleted later, not here, since this runs inside the watcher's own signal.
            finished->deleteLater();
            answer(outcomeOf(finished->reply()));
        });
}

void TimedatedSetter::setClock(const ClockRequest& request, Answer answer)
{
    const auto move = clockMoveOf(request);
    if (const auto* refusal = std::get_if<ClockOutcome>(&move)) {
        answer(*refusal);
        return;
    }
    moveClock(m_bus, std::get<ClockMove>(move).microseconds, m_replyTimeoutMs,
        [answer = std::move(answer), note = std::get<ClockMove>(move).note](ClockOutcome outcome) {
            // The note about a repeated hour goes out only with a success; a failure keeps the
            // reason that outcomeOf or moveClock gave it.
            if (outcome.isSet())
                outcome.reason = note;
            answer(std::move(outcome));
        });
}

}
