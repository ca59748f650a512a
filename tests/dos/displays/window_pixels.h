#pragma once

// What the window tests share: letting Qt run, and comparing what a window
// shows with its picture.

#include "graphics/surface.h"

#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace window_test {

// Runs the event loop for a while, so that posted repaints happen.
inline void let_qt_run(int milliseconds = 100)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// How many of the window's pixels on the screen differ from the picture
// scaled by k: centred on black, or from the top left where it does not fit.
inline int wrong_pixels(QWindow* window, graphics::Surface const& surface, int k)
{
    QImage const shot
        = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.size() != window->size())
        return -1;
    int const left = std::max(0, (shot.width() - k * surface.width()) / 2);
    int const top = std::max(0, (shot.height() - k * surface.height()) / 2);
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            int const px = x - left;
            int const py = y - top;
            graphics::Rgb c { 0, 0, 0 }; // the margin is black
            if (px >= 0 && py >= 0 && px < k * surface.width() && py < k * surface.height())
                c = graphics::default_palette[surface.at(px / k, py / k)];
            if (shot.pixel(x, y) != qRgb(c.r, c.g, c.b))
                ++wrong;
        }
    return wrong;
}

}
