#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <vector>

#include <QImage>

#include <memory>

class QPainter;

namespace forms {

class Line;

// How a Line looks: its pen and the pixels it can touch.
void paintLine(QPainter& painter, const Line& line);
// Whether the painter strokes the line as a path (it is wider than a device
// pixel).
bool strokedAsPath(const QPainter& painter, const Line& line);
// The outline of a wide line's stroke.
QPainterPath strokeOf(const Line& line);
QRectF boundsOf(const Line& line);
// Rectangles along the line, each over a piece of it at most `piece` pixels
// across its shorter side, that hold every pixel boundsOf() holds it paints.
QRegion coverOf(const Line& line, double piece);

// The device pixels a line covers, row by row, as the painter draws it
// through a device transform of the same scale and the same fractions of a
// pixel in its offset: Qt's own drawing, read back once, so it can be laid
// again under any clip by writing the pixels. Rows and columns are counted
// from the whole pixels of the offset.
struct LineRuns {
    struct Run {
        std::int16_t y, left, right; // right is past the last pixel
    };
    std::vector<Run> runs; // by row, then left to right
};
// Reads them back from Qt's drawing of the line on a blank image, one kept
// between reads with a painter open on it: a hand read back on every tick of
// its second round does not pay for a new image and painter each time.
class LineReader {
public:
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    LineRuns read(const Line& line, const QTransform& device);

private:
    QImage m_scratch;
    std::unique_ptr<QPainter> m_painter; // open on m_scratch
};

// The device pixels a painter with that device transform clips a rectangle
// of the surface's pixels to: its edges rounded, as Qt rounds them.
QRect deviceClipOf(const QTransform& device, const QRect& rect);

// The transforms and images runs can be written through: scale alike on
// both axes, no turn, 32-bit pixels.
bool runsFit(const QImage& target, const QTransform& device);
// Writes the runs of a line in its colour into the image, only inside
// `deviceClip` (device pixels).
void writeRuns(QImage& target, const QTransform& device, const LineRuns& runs, std::uint32_t argb,
    const QRect& deviceClip);

}
