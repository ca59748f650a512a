#pragma once

// A dbus-daemon of the test's own on a unix socket in a fresh temporary
// folder, allowing everything. With `activatableTimedated`, the bus also
// claims it can start org.freedesktop.timedate1 — by running /bin/false,
// so that the start always fails. Every user may connect. `includes` are bus configuration files
// added to its own (a service's policy file, as the system bus has it).
// With `socketPath` it listens there, so that a bus started again after it
// has the same address.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace clocksetter_test {

class PrivateBus {
public:
    explicit PrivateBus(
        bool activatableTimedated = false, const QStringList& includes = {}, const QString& socketPath = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start; error() then says why.
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // SIGSTOP and SIGCONT: a bus that stalls, and one that goes on.
    bool stop() const;
    bool resume() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

}
