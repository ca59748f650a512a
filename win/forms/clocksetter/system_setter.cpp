#include "forms/clocksetter/system_setter.h"

#include "forms/clocksetter/local_time.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QThread>

namespace forms {

namespace {

    // No bus runs there: nothing could offer a time service.
    bool noBusRuns(const QDBusError& error)
    {
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.FileNotFound")
            || error.name() == QLatin1String("org.freedesktop.DBus.Error.NoServer");
    }

    // The bus itself says nobody owns the name and nothing can be started for it.
    bool noTimeService(const QDBusMessage& reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage && !reply.service().startsWith(QLatin1Char(':'))
            && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"));
    }

}

SystemSetter::SystemSetter(
    const Clock& clock, Connect connect, SetRealtimeClock setRealtimeClock, int replyTimeoutMs)
    : m_connect(std::move(connect))
    , m_replyTimeoutMs(replyTimeoutMs)
    , m_direct(clock, setRealtimeClock)
{
}

SystemSetter::SystemSetter(
    const Clock& clock, QDBusConnection bus, SetRealtimeClock setRealtimeClock, int replyTimeoutMs)
    : SystemSetter(
        clock, [bus] { return bus; }, setRealtimeClock, replyTimeoutMs)
{
}

std::unique_ptr<SystemSetter> SystemSetter::forThisMachine(const Clock& clock)
{
    // A connection of its own under a fresh name each time: Qt's shared
    // system bus connection is never made again once lost. Connections are
    // made one at a time, off this thread; the count is shared by the copies.
    auto generation = std::make_shared<int>(0);
    auto connect = [generation] {
        if (*generation > 0)
            QDBusConnection::disconnectFromBus(QStringLiteral("clock-system-bus-%1").arg(*generation));
        ++*generation;
        return QDBusConnection::connectToBus(
            QDBusConnection::SystemBus, QStringLiteral("clock-system-bus-%1").arg(*generation));
    };
    auto setter = std::make_unique<SystemSetter>(clock, std::move(connect), &::clock_settime);
    // Begun now, while nothing waits on it.
    setter->startConnecting();
    return setter;
}

void SystemSetter::startConnecting()
{
    if (m_connecting)
        return;
    m_connecting = true;
    // Connecting waits for the bus's Hello, up to 25 s where the bus
    // stalls: done on a thread of its own, so the window never waits.
    auto made = std::make_shared<std::optional<QDBusConnection>>();
    QThread* thread = QThread::create([connect = m_connect, made] { *made = connect(); });
    QObject::connect(thread, &QThread::finished, m_context.get(), [this, made] {
        m_connecting = false;
        if (*made)
            m_bus = **made;
        sendWaiting();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void SystemSetter::setDirectly(
    std::int64_t microseconds, const QString& note, const QString& why, const Answer& answer)
{
    ClockOutcome outcome = m_direct.moveClock(microseconds);
    if (outcome.isSet()) {
        outcome.reason = note;
    } else {
        outcome.reason = QStringLiteral("No time service: %1. Setting the clock directly failed: %2")
                             .arg(why, outcome.reason);
    }
    answer(std::move(outcome));
}

void SystemSetter::setClock(const ClockRequest& request, Answer answer)
{
    // Worked out once, here: a time that does not exist is refused the same
    // way by either path, and both move the clock alike.
    const auto computed = clockMoveOf(request);
    if (const auto* refusal = std::get_if<ClockOutcome>(&computed)) {
        answer(*refusal);
        return;
    }
    m_waiting.push_back({ std::get<ClockMove>(computed), std::move(answer) });
    if (m_connecting)
        return;
    if (m_bus && m_bus->isConnected())
        sendWaiting();
    else
        startConnecting();
}

void SystemSetter::sendWaiting()
{
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& [move, answer] : waiting)
        send(move, std::move(answer));
}

void SystemSetter::send(const ClockMove& move, Answer answer)
{
    const QDBusConnection bus = m_bus.value_or(QDBusConnection(QStringLiteral("clock-no-bus")));
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        const QString why = QStringLiteral("the system bus is not available: %1")
                                .arg(TimedatedSetter::describe(error.message(), error.name()));
        if (noBusRuns(error))
            setDirectly(move.microseconds, move.note, why, answer);
        else
            answer(
                ClockOutcome::refused(why.left(1).toUpper() + why.mid(1), QStringLiteral("the system bus")));
        return;
    }

    const QDBusMessage call = TimedatedSetter::setTimeCall(move.microseconds);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, m_replyTimeoutMs), m_context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [this, move, answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (noTimeService(reply)) {
                setDirectly(move.microseconds, move.note,
                    QStringLiteral("%1 is not on the system bus").arg(TimedatedSetter::serviceName()),
                    answer);
                return;
            }
            ClockOutcome outcome = TimedatedSetter::outcomeOf(reply);
            if (outcome.isSet())
                outcome.reason = move.note;
            answer(std::move(outcome));
        });
}

}
