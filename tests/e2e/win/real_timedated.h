#pragma once

// The real systemd-timedated on a private bus, made safe to drive: it never
// gets the right to set the machine's clock (setpriv drops CAP_SYS_TIME from
// its bounding and inheritable sets; without it clock_settime fails with
// EPERM), and with recording on, a preloaded library records each
// clock_settime instead of making it. The library is only ever preloaded
// together with setpriv, never alone. A stand-in for the service manager
// answers timedated's question about the NTP unit's state.
//
//     PrivateBus bus(false, { RealTimedated::policyFile() });
//     ServiceManagerStandIn manager(bus.address(), /*ntpActive=*/false);
//     RealTimedated timedated(bus.address(), { .recording = true, .fakeTime = "+3600" });
//     ASSERT_TRUE(timedated.ready()) << timedated.problem();
//     ... timedated.records() ...

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace e2e {

// A command run with CAP_SYS_TIME dropped (setpriv), or not run at all when
// setpriv fails. Stopped and reaped when this goes out of scope, also when it
// was stopped with SIGSTOP.
class ConfinedProcess {
public:
    ConfinedProcess(
        const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    ~ConfinedProcess();
    ConfinedProcess(const ConfinedProcess&) = delete;
    ConfinedProcess& operator=(const ConfinedProcess&) = delete;

    bool started() const { return m_started; }
    bool running() const { return m_process.state() == QProcess::Running; }
    const QString& refusal() const { return m_refusal; }
    qint64 pid() const { return m_process.processId(); }
    bool signal(int number) const;
    // Whether the running process holds CAP_SYS_TIME in its effective or
    // bounding set (or that could not be read).
    bool maySetTheClock() const;
    // What it wrote to standard output and error so far.
    QString output();

private:
    QProcess m_process;
    QString m_refusal;
    QString m_output;
    bool m_started = false;
};

// The service manager's unit properties, for every unit under
// /org/freedesktop/systemd1: loaded, and active or inactive as told.
class UnitStates : public QDBusVirtualObject {
public:
    explicit UnitStates(bool active)
        : m_active(active)
    {
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    int questions() const { return m_questions; }

private:
    bool m_active;
    std::atomic<int> m_questions { 0 };
};

class ServiceManagerStandIn {
public:
    ServiceManagerStandIn(const QString& busAddress, bool ntpActive);
    ~ServiceManagerStandIn();
    ServiceManagerStandIn(const ServiceManagerStandIn&) = delete;
    ServiceManagerStandIn& operator=(const ServiceManagerStandIn&) = delete;

    bool isServing() const { return m_serving; }
    // How many times its unit properties were asked for.
    int questions() const { return m_units->questions(); }

private:
    QString m_connectionName;
    QThread m_thread;
    std::unique_ptr<UnitStates> m_units;
    bool m_serving = false;
};

// polkit's authority that takes every question and answers none, as one
// whose password dialog the user leaves open.
class SilentAuthority : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() == QLatin1String("CheckAuthorization"))
            ++m_questions;
        return true;
    }
    int questions() const { return m_questions; }

private:
    std::atomic<int> m_questions { 0 };
};

class PolkitStandIn {
public:
    explicit PolkitStandIn(const QString& busAddress);
    ~PolkitStandIn();
    PolkitStandIn(const PolkitStandIn&) = delete;
    PolkitStandIn& operator=(const PolkitStandIn&) = delete;

    bool isServing() const { return m_serving; }
    int questions() const { return m_authority->questions(); }

private:
    QString m_connectionName;
    QThread m_thread;
    std::unique_ptr<SilentAuthority> m_authority;
    bool m_serving = false;
};

// One clock_settime that timedated made, as the recorder saw it.
struct RecordedSetting {
    long clock;
    qint64 seconds;
    long nanoseconds;
    qint64 msecsSinceEpoch() const { return seconds * 1000 + nanoseconds / 1'000'000; }
};

class RealTimedated {
public:
    struct Options {
        // Preload the recorder (and libfaketime, when fakeTime is given).
        bool recording = true;
        // libfaketime's FAKETIME, e.g. "+3600": the same as the program's,
        // so that both see the same clock. Only with recording.
        QString fakeTime;
    };

    RealTimedated(const QString& busAddress, const Options& options);

    static QString policyFile();

    // True once it runs without CAP_SYS_TIME and owns its name on the bus.
    bool ready() const { return m_ready; }
    const QString& problem() const { return m_problem; }
    bool running() const { return m_process && m_process->running(); }
    bool stop() const { return m_process && m_process->signal(SIGSTOP); }
    bool resume() const { return m_process && m_process->signal(SIGCONT); }
    std::vector<RecordedSetting> records() const;
    // Its log (debug level) so far.
    QString log() { return m_process ? m_process->output() : QString {}; }

private:
    QTemporaryDir m_dir;
    QString m_recordPath;
    std::optional<ConfinedProcess> m_process;
    bool m_ready = false;
    QString m_problem;
};

}
