#pragma once

// What the platform shows of a window against the window painted afresh from
// its present state: after any sequence of partial repaints they must agree
// pixel for pixel, at any device pixel ratio (QT_SCALE_FACTOR). Offscreen and
// xcb both keep the window's pixels in an image in its backing store.

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

inline ::testing::AssertionResult screenShowsAFreshPainting(QWidget& window)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return ::testing::AssertionFailure() << "the platform keeps no image of the window";
    const QImage screen = static_cast<const QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != fresh.size())
        return ::testing::AssertionFailure()
            << "sizes differ: " << screen.width() << " x " << screen.height() << " shown, " << fresh.width()
            << " x " << fresh.height() << " fresh";
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != fresh.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << differing << " device pixels differ, the first at (" << first.x() << ", " << first.y()
        << ") at pixel ratio " << window.devicePixelRatioF();
}
