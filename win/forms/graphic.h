#pragma once

#include <QRect>
#include <QString>

class QImage;
class QMouseEvent;
class QPainter;
class QTransform;

namespace forms {

class LineReader;

// A control without a window of its own (a label, a shape, a line): its
// container's surface paints it, in one pass with the others, over the
// damage the controls report.
class Graphic {
public:
    // Bottom to top on a surface: what the container paints itself (a
    // form's background image), then Shapes (labels and shapes), then Lines,
    // each in the order they were created; windowed controls lie above.
    enum class Layer { Shapes, Lines };
    // What assistive technology is told it is.
    enum class Kind { Text, Graphics };

    virtual ~Graphic() = default;

    // The surface pixels it may paint: empty while it shows nothing.
    virtual QRect area() const = 0;
    // Whether it may paint pixels of the rectangle (within area()).
    virtual bool meets(const QRect& rect) const { return area().intersects(rect); }
    // Whether painting it sets every pixel of the rectangle whatever lies
    // below it (an opaque label over all of it): what lies below is then
    // not painted there.
    virtual bool covers(const QRect&) const { return false; }
    // Paints itself; the painter is clipped to one damaged rectangle, `clip`,
    // which meets area(). Leaves the painter as it found it.
    virtual void paint(QPainter& painter, const QRect& clip) const = 0;
    // Whether painting it builds or fills a path (a wide or scaled line):
    // that is done once under the whole damaged region, not once a
    // rectangle.
    virtual bool paintsAsPath(const QPainter&) const { return false; }
    // Whether, in this paint, it is written straight into the window's
    // pixels (`target`, painted through `device`) instead of painted: a line
    // that stays where it is, laid from the pixels Qt drew for it there.
    // Then writeInto() writes it, in the pixels of `deviceClip` only, as
    // painting it through a painter with that device transform would.
    // `reader` reads back what Qt draws.
    virtual bool prepareWrite(
        const QImage& /*target*/, const QTransform& /*device*/, LineReader& /*reader*/) const
    {
        return false;
    }
    virtual void writeInto(
        QImage& /*target*/, const QTransform& /*device*/, const QRect& /*deviceClip*/) const
    {
    }
    // Where it covers `clip` (see covers()): writes what painting it there
    // through a painter with `device` would, straight into `target`, the
    // window's pixels, if it can without a painter; false: it must be
    // painted.
    virtual bool writeCovering(QImage& /*target*/, const QTransform& /*device*/, const QRect& /*clip*/) const
    {
        return false;
    }

    // Mouse presses at a surface point that it takes from the surface.
    virtual bool takesPress(QPoint) const { return false; }
    virtual void pressed(QMouseEvent&) { }
    virtual void released(QMouseEvent&) { }

    virtual Kind kind() const = 0;
    // What a screen reader reads for it.
    virtual QString accessibleName() const { return {}; }
};

}
