// Where the clock window stands on the screen: the real program on a private X
// server, bare and under real window managers, at scale factors 1 and 2. The
// design puts the inner area (under the menu bar, inside the frame) at 3360,
// 1320 twips: 224, 88 pixels at 15 twips a pixel, times the scale (a scale
// factor, or a screen of 192 dots per inch).
// Run under xvfb-run; the first argument is the program.

#include "xsession.h"

#include <QCoreApplication>
#include <QMargins>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

    std::optional<QString> run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    // The window's own place and size on the screen (its frame left out).
    // xdotool's geometry counts a window manager's frame offset twice.
    std::optional<QRect> placeOf(const XWindow& window)
    {
        const auto out = run("xwininfo", { "-id", window.id() });
        if (!out)
            return std::nullopt;
        const auto field = [&](const QString& name) -> std::optional<int> {
            const auto match = QRegularExpression(name + R"(:\s*(-?\d+))").match(*out);
            if (!match.hasMatch())
                return std::nullopt;
            return match.captured(1).toInt();
        };
        const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
        const auto width = field("Width"), height = field("Height");
        if (!x || !y || !width || !height)
            return std::nullopt;
        return QRect(*x, *y, *width, *height);
    }

    // The frame a window manager put around the window, once it has.
    std::optional<QMargins> frameOf(const XWindow& window)
    {
        const auto out = run("xprop", { "-id", window.id(), "_NET_FRAME_EXTENTS" });
        const auto match = QRegularExpression(R"(= (\d+), (\d+), (\d+), (\d+))").match(out.value_or(""));
        if (!match.hasMatch())
            return std::nullopt;
        return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
            match.captured(4).toInt());
    }

    // A window manager on the test's X server, with a configuration of its
    // own (none of the user's) and a session bus of its own (xfwm4 does not
    // start without one), stopped when this goes out of scope.
    class WindowManager {
    public:
        explicit WindowManager(const QStringList& command)
        {
            if (command.isEmpty())
                return;
            const QString bus = startSessionBus();
            if (bus.isEmpty()) {
                m_ready = false;
                return;
            }
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", m_home.path());
            env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
            env.insert("XDG_RUNTIME_DIR", m_home.path());
            env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
            m_process.setProcessEnvironment(env);
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.start(command.first(), command.mid(1));
            m_ready = m_process.waitForStarted(10000) && waitUntil([&] { return managing(); })
                && framesNewWindows();
        }

        ~WindowManager()
        {
            if (m_process.state() != QProcess::NotRunning) {
                stop(m_process);
                // The next one starts on a screen without it.
                waitUntil([&] { return !managing(); }, 5s);
            }
            // What the bus started for the window manager (xfconfd) ends with it.
            stop(m_bus);
        }

        WindowManager(const WindowManager&) = delete;
        WindowManager& operator=(const WindowManager&) = delete;

        bool ready() const { return m_ready; }

    private:
        // The address of a fresh session bus, empty (and said why) when it did
        // not start.
        QString startSessionBus()
        {
            m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_bus.start("dbus-daemon", { "--session", "--nofork", "--nopidfile", "--print-address" });
            if (!m_bus.waitForStarted(10000)) {
                std::fprintf(stderr, "dbus-daemon did not start: %s\n", qPrintable(m_bus.errorString()));
                return {};
            }
            while (!m_bus.canReadLine()) {
                if (!m_bus.waitForReadyRead(10000)) {
                    std::fprintf(stderr, "dbus-daemon printed no address\n");
                    return {};
                }
            }
            return QString::fromUtf8(m_bus.readLine()).trimmed();
        }

        static void stop(QProcess& process)
        {
            if (process.state() == QProcess::NotRunning)
                return;
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }

        // A window manager that announced itself may still be starting up,
        // and one (openbox) may then never take on a window mapped in that
        // time. Ready is when a window shown now is framed; a probe that
        // is not framed soon gives way to a fresh one.
        static bool framesNewWindows()
        {
            for (int attempt = 0; attempt < 10; ++attempt) {
                QProcess probe;
                const QString title = QString("window-manager-probe-%1").arg(attempt);
                probe.start("xmessage", { "-title", title, "-timeout", "30", "probe" });
                if (!probe.waitForStarted(10000))
                    return false;
                const auto window = findWindow("^" + title + "$");
                const bool framed = window && waitUntil([&] { return frameOf(*window).has_value(); }, 2s);
                probe.kill();
                probe.waitForFinished(5000);
                if (framed)
                    return true;
            }
            return false;
        }

        // A window manager announces itself with a window of its own.
        static bool managing()
        {
            const auto root = run("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" });
            const auto id = QRegularExpression(R"(# (0x[0-9a-f]+))").match(root.value_or(""));
            return id.hasMatch() && run("xprop", { "-id", id.captured(1), "_NET_SUPPORTING_WM_CHECK" });
        }

        QTemporaryDir m_home;
        QProcess m_bus;
        QProcess m_process;
        bool m_ready = true;
    };

    // How the desktop asks for larger windows: Qt's scale factor, or a screen
    // of 192 dots per inch as the X resources give it.
    struct Scaling {
        const char* name;
        int scale;
        const char* factor; // QT_SCALE_FACTOR, or none
        const char* xftDpi; // Xft.dpi in the root window's resources, or none
    };
    const Scaling scalings[] = {
        { "scale factor 1", 1, "1", nullptr },
        { "scale factor 2", 2, "2", nullptr },
        { "Xft.dpi 192", 2, nullptr, "192" },
    };

    // Puts a scaling in place for the program started next, and takes it away.
    class ScreenScaling {
    public:
        explicit ScreenScaling(const Scaling& scaling)
            : m_dpi(scaling.xftDpi != nullptr)
        {
            if (scaling.factor)
                qputenv("QT_SCALE_FACTOR", scaling.factor);
            else
                qunsetenv("QT_SCALE_FACTOR");
            if (m_dpi)
                run("xprop",
                    { "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                        QString("Xft.dpi:\t%1\n").arg(scaling.xftDpi) });
        }
        ~ScreenScaling()
        {
            qunsetenv("QT_SCALE_FACTOR");
            if (m_dpi)
                run("xprop", { "-root", "-remove", "RESOURCE_MANAGER" });
        }
        ScreenScaling(const ScreenScaling&) = delete;
        ScreenScaling& operator=(const ScreenScaling&) = delete;

    private:
        bool m_dpi;
    };

    struct Desktop {
        const char* name;
        QStringList windowManager; // none: a bare X server
    };

    TEST(Placement, TheInnerAreaStandsWhereTheDesignPutsIt)
    {
        const Desktop desktops[] = {
            { "bare X server", {} },
            { "openbox", { "openbox", "--sm-disable" } },
            { "xfwm4", { "xfwm4", "--compositor=off", "--sm-client-disable" } },
        };
        for (const Desktop& desktop : desktops) {
            SCOPED_TRACE(desktop.name);
            WindowManager manager(desktop.windowManager);
            ASSERT_TRUE(manager.ready()) << "the window manager did not start";
            for (const Scaling& scaling : scalings) {
                SCOPED_TRACE(scaling.name);
                const int scale = scaling.scale;
                ScreenScaling screen(scaling);
                RunningProgram program(g_program, std::nullopt);
                ASSERT_TRUE(program.started()) << program.refusal().toStdString();
                const auto window = findWindow("^Clock - ");
                ASSERT_TRUE(window) << "no clock window; the program is "
                                    << (program.running() ? "running" : "not running") << "; it said:\n"
                                    << program.errorOutput().toStdString() << "; windows: "
                                    << run("xwininfo", { "-root", "-tree" }).value_or("?").toStdString();
                if (!desktop.windowManager.isEmpty()) {
                    ASSERT_TRUE(waitUntil([&] { return frameOf(*window).has_value(); }))
                        << "the window manager put no frame around the window";
                    // A window of fixed size: the window manager offers
                    // neither maximising nor resizing it.
                    QString actions;
                    waitUntil([&] {
                        actions
                            = run("xprop", { "-id", window->id(), "_NET_WM_ALLOWED_ACTIONS" }).value_or("");
                        return actions.contains("_NET_WM_ACTION_CLOSE");
                    });
                    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << actions.toStdString();
                    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();
                    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE")) << actions.toStdString();
                }
                // The inner area is the window less the menu bar above it; its
                // designed size is 5085 x 5820 twips.
                const QSize designed(339 * scale, 388 * scale);
                const QPoint expected(224 * scale, 88 * scale);
                const auto innerPlace = [&]() -> std::optional<QRect> {
                    const auto place = placeOf(*window);
                    if (!place)
                        return std::nullopt;
                    const int bar = place->height() - designed.height();
                    return QRect(place->topLeft() + QPoint(0, bar), designed);
                };
                waitUntil([&] { return innerPlace() && innerPlace()->topLeft() == expected; }, 5s);
                // Nothing moves it away afterwards.
                QThread::msleep(500);
                const auto inner = innerPlace();
                ASSERT_TRUE(inner);
                EXPECT_EQ(inner->topLeft(), expected)
                    << "inner area at " << inner->x() << "," << inner->y() << ", window "
                    << placeOf(*window)->width() << "x" << placeOf(*window)->height();
                EXPECT_EQ(placeOf(*window)->width(), designed.width());
                EXPECT_TRUE(program.running());
            }
        }
    }

}
}

int main(int argc, char** argv)
{
    if (!e2e::takeArguments(argc, argv))
        return 2;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
