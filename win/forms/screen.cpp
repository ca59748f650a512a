#include "screen.h"

#include "units.h"

#include <QGuiApplication>
#include <QScreen>

namespace forms {

float Screen::width()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<float>(pixelsToTwips(screen->geometry().width())) : 0.0f;
}

float Screen::height()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<float>(pixelsToTwips(screen->geometry().height())) : 0.0f;
}

}
