/*
 * Runs a dbus-daemon as a child process from a configuration written on the spot. The constructor
 * does the work in order: temporary folder, optional service file, bus.conf, daemon start, then
 * reading the address that the daemon prints. If the folder, bus.conf or the daemon fails, it
 * stores m_error and returns with m_address still empty, so callers check the address before they
 * connect.
 */
#include "private_bus.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace clocksetter_test {

namespace {

    // True only when every byte was accepted. The QFile closes on return, which flushes the
    // contents before the daemon starts to read them.
    bool writeFile(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    }

}

PrivateBus::PrivateBus(bool activatableTimedated, const QStringList& includes, const QString& socketPath)
{
    if (!m_dir.isValid()) {
        m_error = "no temporary folder";
        return;
    }
    QByteArray serviceDir;
    if (activatableTimedated) {
        QDir(m_dir.path()).mkpath("services");
        serviceDir = "  <servicedir>" + m_dir.filePath("services").toUtf8() + "</servicedir>\n";
        writeFile(m_dir.filePath("services/org.freedesktop.timedate1.service"),
            "[D-BUS Service]\nName=org.freedesktop.timedate1\nExec=/bin/false\n");
    }
    QByteArray included;
    for (const QString& include : includes)
        included += "  <include>" + include.toUtf8() + "</include>\n";
    // With unix:dir= the daemon picks the socket's name itself, so the address is known only from
    // what it prints.
    const QByteArray config
        = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
          "<busconfig>\n"
          "  <type>session</type>\n"
          "  <listen>"
        + (socketPath.isEmpty() ? "unix:dir=" + m_dir.path().toUtf8() : "unix:path=" + socketPath.toUtf8())
        + "</listen>\n" + serviceDir
        + "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow user=\"*\"/>\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
        + included + "</busconfig>\n";
    const QString configPath = m_dir.filePath("bus.conf");
    if (!writeFile(configPath, config)) {
        m_error = "cannot write " + configPath;
        return;
    }

    m_daemon.setProgram("dbus-daemon");
    // --nofork keeps the daemon the direct child of m_daemon, so that processId() and the signals
    // reach it.
    m_daemon.setArguments({ "--config-file=" + configPath, "--print-address", "--nofork", "--nopidfile" });
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10'000)) {
        m_error = "dbus-daemon did not start: " + m_daemon.errorString();
        return;
    }
    // Output may arrive in pieces, so wait for a whole line; the 10 s count anew for each wait.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10'000)) {
            m_error = "dbus-daemon printed no address: "
                + QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

bool PrivateBus::stop() const
{
    // processId() is 0 when nothing runs, and kill(0, ...) would signal the test's own process
    // group.
    return m_daemon.processId() > 0 && ::kill(static_cast<pid_t>(m_daemon.processId()), SIGSTOP) == 0;
}

bool PrivateBus::resume() const
{
    return m_daemon.processId() > 0 && ::kill(static_cast<pid_t>(m_daemon.processId()), SIGCONT) == 0;
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    resume(); // a stopped daemon takes SIGTERM only once it runs again
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5'000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5'000);
    }
}

}
