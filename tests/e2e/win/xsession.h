#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

namespace e2e {

using namespace std::chrono_literals;

// The program under test (the first argument) and where screenshots go
// (the second, if given), as takeArguments read them.
extern QString g_program;
extern QString g_screenshots;

// Takes Google Test's flags, then PROGRAM [SCREENSHOT-FOLDER]; prints the
// usage and returns false when the program is missing.
bool takeArguments(int& argc, char** argv);

// Saves `image` as NAME.png in the screenshot folder, if there is one.
void keepScreenshot(const QImage& image, const QString& name);

// Runs xdotool against the X display in DISPLAY and returns its standard
// output, or nothing when it failed.
std::optional<QString> xdotool(const QStringList& args);

// Polls `ready` (and lets Qt handle its events) until it holds or `limit`
// has passed. The limit only guards against a hung program.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = 10s);

// One X window as the user sees it: its place, its keyboard focus, keys and
// mouse clicks sent through the X server (XTEST), and its pixels.
class XWindow {
public:
    explicit XWindow(QString id)
        : m_id(std::move(id))
    {
    }

    const QString& id() const { return m_id; }
    // Place and size on the screen, in pixels.
    std::optional<QRect> geometry() const;
    bool exists() const { return geometry().has_value(); }
    // Gives the window the keyboard focus (there is no window manager to do
    // it) and waits until the server reports it.
    bool focus() const;
    // Presses and releases keys, e.g. "F5", "Tab", "Escape", "alt+a".
    // Returns once the X server has them, not once the program has handled
    // them: wait for what they do. The program takes its input in order, so
    // a check that nothing happened belongs after the visible effect of a
    // later key or click.
    static bool key(const QString& keys);
    // Clicks at a point given in pixels from the window's top-left corner;
    // returns as key() does.
    bool click(QPoint at, int button = 1) const;
    // What the window shows now, read back from the screen.
    QImage grab() const;

private:
    QString m_id;
};

// Finds a shown window whose title matches the pattern. Each test run has
// an X server of its own, so every window on it belongs to the program.
std::optional<XWindow> findWindow(const QString& titlePattern, std::chrono::milliseconds limit = 10s);

// The program under test, started with a private runtime folder and stopped
// (and reaped) when this goes out of scope.
//
// It never gets the right to set the machine's clock: it runs without
// CAP_SYS_TIME (setpriv), and its system bus is the one given, a private bus
// with a stand-in time service, or else an address where nothing listens.
// Were the capability there and impossible to drop, it is not started.
class RunningProgram {
public:
    // `fakeStart`, when given, starts the program's clock at that local time
    // through libfaketime (preloaded); the clock then runs on at the normal rate.
    // `environment` is laid over the program's own last (say, another
    // platform than xcb).
    RunningProgram(const QString& program, const std::optional<QString>& fakeStart,
        const QString& systemBusAddress = {}, const QProcessEnvironment& environment = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_started; }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString errorOutput();
    // Why it was not started, when it was not.
    const QString& refusal() const { return m_refusal; }

private:
    QString m_refusal;
    QTemporaryDir m_runtimeDir;
    QProcess m_process;
    bool m_started = false;
};

// What the screen shows in this rectangle (screen pixels).
QImage grabScreen(const QRect& area);

// How many pixels of the image have exactly this colour.
int countColour(const QImage& image, QRgb colour, const QRect& area = {});
// Pixels dark enough to be text, smoothed edges included (all of the image
// for a null area).
int darkPixels(const QImage& image, const QRect& area = {});

}
