#include "frmclock.h"

#include "forms/clocksetter/system_clock.h"
#include "forms/clocksetter/system_setter.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    forms::SystemClock clock;
    auto setter = forms::SystemSetter::forThisMachine(clock);
    forms::Runtime runtime(clock, *setter);
    frmclock window(runtime);
    window.Show();
    return QApplication::exec();
}
