#pragma once

// A stand-in for systemd-timedated's SetTime on a bus of the test's own. It
// records each call and answers as told (at once, never, or when the test
// says); no clock is touched. It serves from a thread of its own, so that it
// answers whatever the test's thread is doing.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <memory>
#include <vector>

namespace clocksetter_test {

struct SetTimeCall {
    qlonglong usecUtc;
    bool relative;
    bool interactive;
};

class TimedatedService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")

public:
    void refuseWith(QString errorName, QString message);
    void neverReply();
    // Keeps the replies back until sendHeldReplies().
    void holdReplies();
    void sendHeldReplies();
    std::vector<SetTimeCall> calls() const;

public slots:
    void SetTime(qlonglong usec_utc, bool relative, bool interactive);

private:
    mutable QMutex m_mutex;
    std::vector<SetTimeCall> m_calls;
    QString m_errorName;
    QString m_errorMessage;
    bool m_neverReply = false;
    bool m_holdReplies = false;
    std::vector<QDBusMessage> m_held;
};

class TimedatedStandIn {
public:
    explicit TimedatedStandIn(const QString& busAddress);
    ~TimedatedStandIn();
    TimedatedStandIn(const TimedatedStandIn&) = delete;
    TimedatedStandIn& operator=(const TimedatedStandIn&) = delete;

    bool isServing() const { return m_serving; }
    TimedatedService& service() { return *m_service; }

private:
    QString m_connectionName;
    QThread m_thread;
    std::unique_ptr<TimedatedService> m_service;
    bool m_serving = false;
};

}
