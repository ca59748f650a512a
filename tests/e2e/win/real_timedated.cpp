#include "real_timedated.h"

#include "xsession.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include <csignal>

namespace e2e {

namespace {

    // Both sets matter when root runs a program: exec grants root whatever is in the bounding set
    // or the inheritable set, so a capability left in either would come back.
    const QStringList withoutClockSetting { "--bounding-set=-sys_time", "--inh-caps=-sys_time" };

    // Capability 25 (CAP_SYS_TIME) in a hexadecimal capability set of /proc/<pid>/status.
    bool holdsSysTime(const QByteArray& set) { return (set.trimmed().toULongLong(nullptr, 16) >> 25) & 1; }

}

ConfinedProcess::ConfinedProcess(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    // Tries the same options on a harmless command first. Starting setpriv succeeds even when it
    // then rejects its options, so waitForStarted below could not tell.
    QProcess probe;
    probe.start("setpriv", withoutClockSetting + QStringList { "true" });
    if (!probe.waitForFinished(10'000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0) {
        m_refusal = "setpriv cannot drop CAP_SYS_TIME here; nothing is started without it";
        return;
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv replaces itself with the program, so the process id, the signals and the output of
    // m_process are the program's own.
    m_process.start("setpriv", withoutClockSetting + QStringList { program } + arguments);
    m_started = m_process.waitForStarted(10'000);
    if (!m_started)
        m_refusal = "cannot start " + program + ": " + m_process.errorString();
}

ConfinedProcess::~ConfinedProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A stopped process takes SIGTERM only once it runs again.
    signal(SIGCONT);
    m_process.terminate();
    if (!m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

bool ConfinedProcess::signal(int number) const
{
    // An id of 0 would make kill signal the test's own process group, hence the check.
    const qint64 id = pid();
    return id > 0 && ::kill(static_cast<pid_t>(id), number) == 0;
}

// Doubt counts as yes: an unreadable status file, or one without either capability line, gives
// true.
bool ConfinedProcess::maySetTheClock() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    bool seen = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:") || line.startsWith("CapBnd:")) {
            seen = true;
            // Both prefixes are seven characters long. A set of 0000000002000000 has bit 25 on and
            // gives true; 0000000001ffffff ends at bit 24 and does not.
            if (holdsSysTime(line.mid(7)))
                return true;
        }
    }
    return !seen;
}

QString ConfinedProcess::output()
{
    // readAll empties the process's buffer, so the text is gathered here and each call returns
    // everything so far.
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_output;
}

// The object path is not looked at, so every unit gets the same answers. Returning false makes Qt
// send an error reply.
bool UnitStates::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties"))
        return false;
    const QVariantMap properties {
        { "LoadState", QStringLiteral("loaded") },
        { "ActiveState", m_active ? QStringLiteral("active") : QStringLiteral("inactive") },
        { "UnitFileState", m_active ? QStringLiteral("enabled") : QStringLiteral("disabled") },
    };
    ++m_questions;
    if (message.member() == QLatin1String("GetAll"))
        return connection.send(message.createReply(QVariant::fromValue(properties)));
    if (message.member() == QLatin1String("Get")) {
        // Argument 0 is the interface, 1 the property. A missing argument gives an empty name and
        // so the error reply.
        const QString name = message.arguments().value(1).toString();
        if (!properties.contains(name))
            return connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), "no property " + name));
        return connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
    }
    return false;
}

ServiceManagerStandIn::ServiceManagerStandIn(const QString& busAddress, bool ntpActive)
    : m_connectionName("service-manager-stand-in")
    , m_units(std::make_unique<UnitStates>(ntpActive))
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!bus.isConnected())
        return;
    // Served from a thread of its own, so that timedated gets its answer
    // whatever the test's thread is doing.
    m_serving
        = bus.registerVirtualObject("/org/freedesktop/systemd1", m_units.get(), QDBusConnection::SubPath)
        && bus.registerService("org.freedesktop.systemd1");
    m_thread.start();
    // An object can only be pushed to another thread from the one it lives in, so this happens
    // here; handleMessage runs on m_thread from then on.
    m_units->moveToThread(&m_thread);
}

ServiceManagerStandIn::~ServiceManagerStandIn()
{
    {
        // The inner scope drops this reference first, since a connection closes only when no
        // QDBusConnection refers to it.
        QDBusConnection bus(m_connectionName);
        bus.unregisterService("org.freedesktop.systemd1");
        bus.unregisterObject("/org/freedesktop/systemd1", QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    // Destroying a QThread that still runs aborts the program.
    m_thread.wait();
}

PolkitStandIn::PolkitStandIn(const QString& busAddress)
    : m_connectionName("polkit-stand-in")
    , m_authority(std::make_unique<SilentAuthority>())
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!bus.isConnected())
        return;
    // Without SubPath only this exact path is served.
    m_serving = bus.registerVirtualObject("/org/freedesktop/PolicyKit1/Authority", m_authority.get())
        && bus.registerService("org.freedesktop.PolicyKit1");
    m_thread.start();
    m_authority->moveToThread(&m_thread);
}

PolkitStandIn::~PolkitStandIn()
{
    {
        QDBusConnection bus(m_connectionName);
        bus.unregisterService("org.freedesktop.PolicyKit1");
        bus.unregisterObject("/org/freedesktop/PolicyKit1/Authority");
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}

QString RealTimedated::policyFile() { return QStringLiteral(TIMEDATED_POLICY); }

RealTimedated::RealTimedated(const QString& busAddress, const Options& options)
{
    if (!m_dir.isValid()) {
        m_problem = "no temporary folder";
        return;
    }
    m_recordPath = m_dir.filePath("clock_settime.log");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", busAddress);
    env.insert("SYSTEMD_LOG_LEVEL", "debug");
    env.insert("SYSTEMD_LOG_TARGET", "console");
    // The one NTP unit it asks the service manager about.
    env.insert("SYSTEMD_TIMEDATED_NTP_SERVICES", "systemd-timesyncd.service");
    // A preload inherited from the test's environment would otherwise reach timedated even with
    // recording off.
    env.remove("LD_PRELOAD");
    env.remove("FAKETIME");
    if (options.recording) {
        QString preload = QStringLiteral(CLOCK_SETTIME_RECORDER);
        if (!options.fakeTime.isEmpty()) {
            // The recorder first: its clock_settime is the one timedated calls.
            preload += QStringLiteral(":") + QStringLiteral(LIBFAKETIME_PATH);
            // Only the wall clock is faked; the monotonic clock stays real, so timeouts keep their
            // true length.
            env.insert("FAKETIME", options.fakeTime);
            env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        }
        env.insert("LD_PRELOAD", preload);
        env.insert("CLOCK_SETTIME_RECORD", m_recordPath);
    }

    m_process.emplace(QStringLiteral(TIMEDATED_PATH), QStringList {}, env);
    if (!m_process->started()) {
        m_problem = m_process->refusal();
        return;
    }

    const QDBusConnection bus = QDBusConnection::connectToBus(busAddress, "timedated-watch");
    const bool owned = waitUntil(
        [&] {
            // A process that has died ends the wait early with true, which is why running() is
            // asked again below.
            return !running() || bus.interface()->isServiceRegistered("org.freedesktop.timedate1").value();
        },
        10s);
    QDBusConnection::disconnectFromBus("timedated-watch");
    if (!owned || !running()) {
        m_problem = "timedated did not come up on the bus:\n" + log();
        return;
    }
    // Checked once the name is owned: by then setpriv has given way to timedated, so the sets read
    // are timedated's.
    if (m_process->maySetTheClock()) {
        m_process.reset();
        m_problem = "timedated could set the clock; stopped it";
        return;
    }
    m_ready = true;
}

std::vector<RecordedSetting> RealTimedated::records() const
{
    std::vector<RecordedSetting> found;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Skips the empty piece after the last newline. A line "0 1700000000 500" becomes { 0,
        // 1700000000, 500 }.
        if (fields.size() != 3)
            continue;
        found.push_back({ fields[0].toLong(), fields[1].toLongLong(), fields[2].toLong() });
    }
    return found;
}

}
