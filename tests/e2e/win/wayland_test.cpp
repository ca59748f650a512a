// The clock window on Wayland: the real program in a weston nested in the
// test's X server (weston's window shows what the compositor shows), told
// by the compositor to maximise and to go full-screen (weston's own keys,
// Super+Shift+M and Super+Shift+F), judged by whether it survives and by
// what the screen shows. Run under xvfb-run; the first argument is the
// program.

#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace e2e {
namespace {

    // weston in a window of the X server, with a runtime folder and
    // configuration of its own, stopped when this goes out of scope.
    class Weston {
    public:
        Weston()
        {
            if (!m_runtime.isValid())
                return;
            QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", m_runtime.path());
            env.insert("XDG_CONFIG_HOME", m_runtime.filePath("config"));
            env.insert("HOME", m_runtime.path());
            env.remove("WAYLAND_DISPLAY");
            m_process.setProcessEnvironment(env);
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.start("weston",
                { "--backend=x11-backend.so", "--socket=clock-test", "--width=800", "--height=600",
                    "--idle-time=0", "--no-config", "--use-pixman" });
            m_ready = m_process.waitForStarted(10000)
                && waitUntil([&] { return ::access(QFile::encodeName(socket()).constData(), F_OK) == 0; })
                && waitUntil([&] { return output().has_value(); });
        }

        ~Weston()
        {
            if (m_process.state() == QProcess::NotRunning)
                return;
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }

        Weston(const Weston&) = delete;
        Weston& operator=(const Weston&) = delete;

        bool ready() const { return m_ready; }
        // weston's window on the X server: what the compositor shows. It has
        // a class, not a title xdotool finds.
        static std::optional<XWindow> output()
        {
            const auto out = xdotool({ "search", "--onlyvisible", "--class", "^Weston Compositor$" });
            if (!out || out->trimmed().isEmpty())
                return std::nullopt;
            return XWindow(out->split('\n').first().trimmed());
        }
        // WAYLAND_DISPLAY for a client, as a full path.
        QString socket() const { return m_runtime.filePath("clock-test"); }

    private:
        // Short: a socket path has room for 107 characters only.
        QTemporaryDir m_runtime { QStringLiteral("/tmp/clock-weston-XXXXXX") };
        QProcess m_process;
        bool m_ready = false;
    };

    // The dial dots' colour.
    constexpr QRgb dialCyan = 0x00C0C0;

    // How much of weston's screen the clock's window covers: the pixels of
    // the dial's dots and of the window's light grey face (weston's own
    // background is darker).
    struct Shown {
        int dots = 0;
        int face = 0;
    };
    Shown shown(const XWindow& output)
    {
        const QImage shot = output.grab();
        Shown seen;
        seen.dots = countColour(shot, dialCyan);
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y) & 0xffffff;
                if (qRed(pixel) >= 0xe8 && qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel))
                    ++seen.face;
            }
        }
        return seen;
    }

    TEST(Wayland, TheCompositorsMaximiseAndFullScreenLeaveTheWindowAsDesigned)
    {
        Weston weston;
        ASSERT_TRUE(weston.ready()) << "weston did not start";
        const auto output = Weston::output();
        ASSERT_TRUE(output);
        QProcessEnvironment wayland;
        wayland.insert("QT_QPA_PLATFORM", "wayland");
        wayland.insert("WAYLAND_DISPLAY", weston.socket());
        RunningProgram program(g_program, std::nullopt, {}, wayland);
        ASSERT_TRUE(program.started()) << program.refusal().toStdString();
        // Shown: the sixty dots are there (about 400 pixels at scale 1).
        Shown designed;
        ASSERT_TRUE(waitUntil([&] {
            designed = shown(*output);
            return designed.dots > 300;
        })) << "the clock did not show; it said:\n"
            << program.errorOutput().toStdString();
        QThread::msleep(500);
        designed = shown(*output);
        keepScreenshot(output->grab(), "designed");

        ASSERT_TRUE(output->focus());
        // weston's keys act on the window under its keyboard focus: the
        // clock, the only window, focused when it was mapped.
        const struct {
            const char* name;
            const char* keys;
        } requests[] = { { "maximise", "super+shift+m" }, { "full-screen", "super+shift+f" },
            { "maximise again", "super+shift+m" } };
        for (const auto& request : requests) {
            SCOPED_TRACE(request.name);
            ASSERT_TRUE(XWindow::key(request.keys));
            // Given back its own size: the face covers what it covered.
            Shown now;
            const bool back = waitUntil(
                [&] {
                    now = shown(*output);
                    return !program.running()
                        || (std::abs(now.face - designed.face) < designed.face / 20
                            && now.dots == designed.dots);
                },
                5s);
            keepScreenshot(output->grab(), QString(request.name).replace(' ', '-'));
            ASSERT_TRUE(program.running()) << "the program ended; it said:\n"
                                           << program.errorOutput().toStdString();
            EXPECT_TRUE(back) << "face " << now.face << " pixels, as designed " << designed.face << "; dots "
                              << now.dots << ", as designed " << designed.dots;
        }
    }

}
}

int main(int argc, char** argv)
{
    if (!e2e::takeArguments(argc, argv))
        return 2;
    // The test reads weston's window back through the X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
