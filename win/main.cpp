#include "frmclock.h"

#include "forms/clocksetter/system_clock.h"
#include "forms/clocksetter/system_setter.h"

#include <QApplication>

#include <display_probe.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Checked before QApplication, which aborts when it finds no display.
    display_probe::Platform display = display_probe::find_platform(true);
    if (!display.reachable) {
        std::fprintf(stderr, "clock: no graphical display: %s\n", display.problem.c_str());
        return 1;
    }
    if (!display.platform.empty())
        qputenv("QT_QPA_PLATFORM", display.platform.c_str());

    QApplication application(argc, argv);
    // Qt has its own connection now; the probe's kept the X server from
    // resetting in between.
    display.x.close();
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
