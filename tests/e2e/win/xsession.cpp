/*
 * Drives a real program in an X session from the outside and measures what the screen shows.
 * Window searches, focus, keys and clicks go through the xdotool command, while pictures come from
 * Qt's primary screen, so a QGuiApplication must exist before a grab. RunningProgram starts the
 * program with a private runtime folder, and only once it is sure the child cannot set the
 * machine's clock. Since window and program act in their own time, findWindow and focus poll
 * through waitUntil instead of trusting a single call. The pixel counters then turn a grabbed
 * image into numbers a test can compare.
 */
#include "xsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {

// Both stay empty until takeArguments fills them; an empty g_screenshots means that no pictures
// are kept.
QString g_program;
QString g_screenshots;

bool takeArguments(int& argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest has by now taken its own flags out of argv and lowered argc, so argv[1] is the
    // program even when a flag such as --gtest_filter came before it.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [SCREENSHOT-FOLDER]\n", argv[0]);
        return false;
    }
    g_program = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        g_screenshots = QString::fromLocal8Bit(argv[2]);
    return true;
}

void keepScreenshot(const QImage& image, const QString& name)
{
    if (!g_screenshots.isEmpty() && QDir().mkpath(g_screenshots))
        image.save(QDir(g_screenshots).filePath(name + ".png"), "PNG");
}

// Gives the command's standard output, or nothing when it could not start, ran past ten seconds,
// crashed or returned a non-zero code. Success with no output is an empty string, which callers
// have to tell apart from failure.
std::optional<QString> xdotool(const QStringList& args)
{
    QProcess process;
    process.start("xdotool", args);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Tests the condition before looking at the time, so it is tried at least once even with a limit
// of zero. The limit is not a hard stop: a slow condition is left to finish, so the wait can
// overrun by one check and one pause.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

std::optional<QRect> XWindow::geometry() const
{
    auto out = xdotool({ "getwindowgeometry", "--shell", m_id });
    if (!out)
        return std::nullopt;
    // The size starts at -1 to show that it was not reported. The position needs no such mark,
    // because a window may lie at negative coordinates.
    int x = 0, y = 0, width = -1, height = -1;
    for (const QString& line : out->split('\n')) {
        const auto pair = line.split('=');
        if (pair.size() != 2)
            continue;
        const int value = pair[1].toInt();
        if (pair[0] == "X")
            x = value;
        else if (pair[0] == "Y")
            y = value;
        else if (pair[0] == "WIDTH")
            width = value;
        else if (pair[0] == "HEIGHT")
            height = value;
    }
    if (width < 0 || height < 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

bool XWindow::focus() const
{
    // The request is repeated on each round, and its own result ignored: only the window id read
    // back from the server counts as proof of focus.
    return waitUntil([&] {
        xdotool({ "windowfocus", m_id });
        auto focused = xdotool({ "getwindowfocus" });
        return focused && focused->trimmed() == m_id;
    });
}

bool XWindow::key(const QString& keys) { return xdotool({ "key", "--delay", "30", keys }).has_value(); }

bool XWindow::click(QPoint at, int button) const
{
    auto place = geometry();
    if (!place)
        return false;
    // The point is relative to the window's top left corner: (10, 20) in a window at (100, 50) is
    // clicked at (110, 70).
    const QPoint onScreen = place->topLeft() + at;
    // Not "mousemove --sync": it waits for a motion that never comes when
    // the pointer is already there. The server takes the move before the click.
    return xdotool({ "mousemove", QString::number(onScreen.x()), QString::number(onScreen.y()), "click",
                       QString::number(button) })
        .has_value();
}

// Cuts the window's rectangle out of the whole screen, so another window lying over it is in the
// picture too. The image is null when the geometry cannot be read.
QImage XWindow::grab() const
{
    auto place = geometry();
    return place ? grabScreen(*place) : QImage {};
}

QImage grabScreen(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

std::optional<XWindow> findWindow(const QString& titlePattern, std::chrono::milliseconds limit)
{
    // Filled only by the lambda, so it is still empty if the limit passes. With several matches
    // the first id listed wins.
    std::optional<XWindow> found;
    waitUntil(
        [&] {
            auto out = xdotool({ "search", "--onlyvisible", "--name", titlePattern });
            if (!out || out->trimmed().isEmpty())
                return false;
            found.emplace(out->split('\n').first().trimmed());
            return true;
        },
        limit);
    return found;
}

namespace {

    // Whether this process may set the clock (CAP_SYS_TIME, capability 25, in
    // its effective set).
    bool maySetTheClock()
    {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return true; // unknown: assume the worst
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The set is a hexadecimal mask: 0000000002000000 shifted right by 25 leaves 1, so the
            // right is held.
            if (line.startsWith("CapEff:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> 25) & 1;
        }
        return true;
    }

    // The command prefix that drops the right to set the clock for good, or
    // none when there is nothing to drop; empty optional when it is held and
    // cannot be dropped.
    std::optional<QStringList> withoutClockSetting()
    {
        const QStringList setpriv { "setpriv", "--bounding-set=-sys_time", "--inh-caps=-sys_time" };
        QProcess probe;
        // A trial run with the harmless command "true": setpriv fails if it may not change the
        // bounding set, as for an ordinary user. That failure is acceptable only if the right is
        // not held anyway, which is checked next.
        probe.start(setpriv.first(), setpriv.mid(1) + QStringList { "true" });
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return setpriv;
        if (!maySetTheClock())
            return QStringList {};
        return std::nullopt;
    }

}

RunningProgram::RunningProgram(const QString& program, const std::optional<QString>& fakeStart,
    const QString& systemBusAddress, const QProcessEnvironment& environment)
{
    if (!m_runtimeDir.isValid())
        return;
    const auto prefix = withoutClockSetting();
    if (!prefix) {
        m_refusal = "this process may set the machine's clock and cannot drop that right (setpriv)";
        return;
    }
    QFile::setPermissions(m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", m_runtimeDir.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LC_ALL", "C");
    // Without an address the child is pointed at a socket name in its own fresh folder, where
    // nothing listens, so it cannot reach the machine's real system bus.
    env.insert("DBUS_SYSTEM_BUS_ADDRESS",
        systemBusAddress.isEmpty() ? "unix:path=" + m_runtimeDir.filePath("no-system-bus")
                                   : systemBusAddress);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList command = *prefix;
    if (fakeStart) {
        // Timers run on the real monotonic clock; only the time of day is faked.
        env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        // A sanitised build would refuse a preloaded library ahead of its own.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        // libfaketime preloaded into the program itself: the faketime
        // wrapper would fork and leave the program running when stopped.
        env.insert("FAKETIME", "@" + *fakeStart);
        const QString preload = env.value("LD_PRELOAD");
        // A library already preloaded is kept, and stays ahead of libfaketime in the list.
        env.insert(
            "LD_PRELOAD", preload.isEmpty() ? QString(LIBFAKETIME_PATH) : preload + ":" + LIBFAKETIME_PATH);
        m_process.setProcessEnvironment(env);
    }
    // Applied last so that the caller's values win over those set above, for instance "wayland"
    // over "xcb" for QT_QPA_PLATFORM.
    for (const QString& name : environment.keys())
        env.insert(name, environment.value(name));
    m_process.setProcessEnvironment(env);
    // With an empty prefix the program itself becomes the command. Otherwise setpriv replaces
    // itself with the program, so m_process still refers to the program when it is stopped.
    command << program;
    m_process.start(command.first(), command.mid(1));
    m_started = m_process.waitForStarted(10000);
}

RunningProgram::~RunningProgram()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after five seconds; the second wait lets the killed process be
    // collected before m_process is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Reading empties the buffer, so a second call returns only what was written since the first.
QString RunningProgram::errorOutput() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

int countColour(const QImage& image, QRgb colour, const QRect& area)
{
    // A null area means the whole image. Any other is clipped to the image, so no pixel outside is
    // read, and an area wholly outside counts 0.
    const QRect box = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
    return count;
}

int darkPixels(const QImage& image, const QRect& area)
{
    const QRect box = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 0x60)
                ++count;
    return count;
}

}
