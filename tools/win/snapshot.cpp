// Renders the window clock without a display, on a fake clock stopped at a
// given time of day, in a given mode, style and panel state, and writes what
// the window shows as a PNG.
//
//   snapshot [--time HH:MM:SS] [--digital] [--normal] [--panel] [--about]
//            [--locale NAME] OUT.png
//
// --about pictures the About window instead; --locale takes the designators
// and the date form from the named locale (en_GB, ja_JP, ...) instead of
// the English ones.

#include "frmabout.h"
#include "frmclock.h"

#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

struct Request {
    QTime time { 10, 8, 36 };
    bool digital = false;
    bool normal = false;
    bool panel = false;
    bool about = false;
    QString locale;
    QString out;
};

int usage()
{
    std::fprintf(stderr,
        "usage: snapshot [--time HH:MM:SS] [--digital] [--normal] [--panel] [--about] [--locale NAME] "
        "OUT.png\n");
    return 2;
}

std::optional<Request> parse(int argc, char** argv)
{
    Request request;
    for (int arg = 1; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "--time") == 0 && arg + 1 < argc) {
            request.time = QTime::fromString(QString::fromLatin1(argv[++arg]), "HH:mm:ss");
            if (!request.time.isValid())
                return std::nullopt;
        } else if (std::strcmp(argv[arg], "--digital") == 0) {
            request.digital = true;
        } else if (std::strcmp(argv[arg], "--normal") == 0) {
            request.normal = true;
        } else if (std::strcmp(argv[arg], "--panel") == 0) {
            request.panel = true;
        } else if (std::strcmp(argv[arg], "--about") == 0) {
            request.about = true;
        } else if (std::strcmp(argv[arg], "--locale") == 0 && arg + 1 < argc) {
            request.locale = QString::fromLocal8Bit(argv[++arg]);
        } else if (argv[arg][0] != '-' && request.out.isEmpty()) {
            request.out = QString::fromLocal8Bit(argv[arg]);
        } else {
            return std::nullopt;
        }
    }
    if (request.out.isEmpty())
        return std::nullopt;
    return request;
}

}

int main(int argc, char** argv)
{
    const auto request = parse(argc, argv);
    if (!request)
        return usage();

    // No display needed, and none of the user's runtime folder.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QApplication application(argc, argv);

    forms::FakeClock clock(QDateTime(QDate(2026, 3, 1), request->time));
    forms::FakeSetter setter; // a picture never sets the machine's clock
    forms::Runtime runtime(clock, setter);
    // English designators (unless asked for others) and no real ticks: the
    // same picture on every machine.
    runtime.setLocaleTexts(request->locale.isEmpty()
            ? forms::LocaleTexts {}
            : forms::LocaleTexts::fromLocale(QLocale(request->locale)));
    runtime.setTimersManual(true);

    frmclock window(runtime);
    window.Show();
    if (request->normal)
        window.mnumodal1.click();
    if (request->digital)
        window.mnudig.click();
    if (request->panel)
        window.tmalm.click();
    window.Timer1.fire();
    QApplication::processEvents();

    QPixmap picture;
    if (request->about) {
        frmabout about(runtime);
        about.Show();
        QApplication::processEvents();
        picture = about.window().grab();
    } else {
        picture = window.window().grab();
    }
    if (!picture.save(request->out, "PNG")) {
        std::fprintf(stderr, "snapshot: cannot write %s\n", qPrintable(request->out));
        return 1;
    }
    return 0;
}
