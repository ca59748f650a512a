#include "frmclock.h"

#include "forms/clocksetter/system_clock.h"
#include "forms/clocksetter/system_setter.h"
#include "forms/fontsetup.h"

#include <QApplication>

#include <display_probe.h>
#include <process_start.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    display_probe::open_missing_standard_streams();
    display_probe::no_session_bus_autolaunch();
    // Checked before QApplication, which aborts when it finds no display.
    display_probe::Platform display = display_probe::find_platform(true);
    if (!display.reachable) {
        std::fprintf(stderr, "clock: no graphical display: %s\n", display.problem.c_str());
        return 1;
    }
    if (!display.platform.empty())
        qputenv("QT_QPA_PLATFORM", display.platform.c_str());

    // A tick's damage is a few kilobytes: sent through the X socket it costs
    // less, in this program and in the server, than a shared-memory image,
    // which also wakes Qt's event thread for a round trip on every paint.
    // The user's own setting stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    // Fontconfig reads its set-up meanwhile, on a thread of its own.
    forms::FontSetUp fonts;
    QApplication application(argc, argv);
    // Qt has its own connection now; the probe's kept the X server from
    // resetting in between.
    display.x.close();
    fonts.wait();
    forms::SystemClock clock;
    auto setter = forms::SystemSetter::forThisMachine(clock);
    forms::Runtime runtime(clock, *setter);
    // The program beeps only for its alarm: the sound theme's alarm sound,
    // else its bell.
    runtime.setBeepSounds({ QStringLiteral("alarm-clock-elapsed"), QStringLiteral("bell") });
    frmclock window(runtime);
    window.Show();
    return QApplication::exec();
}
