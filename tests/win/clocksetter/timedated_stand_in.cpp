/*
 * Answers for the timedate1 service on a test's bus: a call that comes in is recorded and then
 * answered, refused, kept back or left without a reply, as the test has set. The service object
 * lives on a thread of its own while the test sets and reads it from another, so its methods share
 * their state under one mutex.
 */
#include "timedated_stand_in.h"

#include <QMutexLocker>

namespace clocksetter_test {

void TimedatedService::refuseWith(QString errorName, QString message)
{
    QMutexLocker lock(&m_mutex);
    m_errorName = std::move(errorName);
    m_errorMessage = std::move(message);
}

void TimedatedService::neverReply()
{
    QMutexLocker lock(&m_mutex);
    m_neverReply = true;
}

void TimedatedService::holdReplies()
{
    QMutexLocker lock(&m_mutex);
    m_holdReplies = true;
}

void TimedatedService::sendHeldReplies()
{
    QMutexLocker lock(&m_mutex);
    m_holdReplies = false;
    for (const QDBusMessage& call : m_held)
        QDBusConnection(QStringLiteral("timedated-stand-in")).send(call.createReply());
    m_held.clear();
}

std::vector<SetTimeCall> TimedatedService::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void TimedatedService::SetTime(qlonglong usec_utc, bool relative, bool interactive)
{
    QMutexLocker lock(&m_mutex);
    m_calls.push_back({ usec_utc, relative, interactive });
    // Silence goes before holding, and holding before a set error. setDelayedReply(true) stops Qt
    // from replying by itself when the slot returns.
    if (m_neverReply) {
        setDelayedReply(true);
    } else if (m_holdReplies) {
        setDelayedReply(true);
        m_held.push_back(message());
    } else if (!m_errorName.isEmpty())
        sendErrorReply(m_errorName, m_errorMessage);
}

TimedatedStandIn::TimedatedStandIn(const QString& busAddress)
    : m_connectionName("timedated-stand-in")
    , m_service(std::make_unique<TimedatedService>())
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!bus.isConnected())
        return;
    m_thread.start();
    m_service->moveToThread(&m_thread);
    // The object is registered before the name, so a caller that sees the name finds SetTime
    // behind it.
    m_serving
        = bus.registerObject("/org/freedesktop/timedate1", m_service.get(), QDBusConnection::ExportAllSlots)
        && bus.registerService("org.freedesktop.timedate1");
}

TimedatedStandIn::~TimedatedStandIn()
{
    {
        // This handle must be gone before disconnectFromBus(), since the connection closes only
        // when nothing refers to it any more.
        QDBusConnection bus(m_connectionName);
        bus.unregisterService("org.freedesktop.timedate1");
        bus.unregisterObject("/org/freedesktop/timedate1");
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}

}
