/*
 * Takes the screen's pixel size once, at construction, so later resolution changes do not show;
 * width() and height() convert it to twips.
 */
#include "screen.h"

#include "units.h"

#include <QGuiApplication>
#include <QScreen>

namespace forms {

Screen::Screen()
    : Screen(QGuiApplication::primaryScreen())
{
}

Screen::Screen(const QScreen* screen)
    : m_pixels(screen ? screen->geometry().size() : QSize())
{
}

float Screen::width() const { return static_cast<float>(pixelsToTwips(m_pixels.width())); }

float Screen::height() const { return static_cast<float>(pixelsToTwips(m_pixels.height())); }

}
