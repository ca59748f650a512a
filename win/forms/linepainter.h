#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <array>
#include <cstdint>
#include <span>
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
// A line is laid here by the steps Qt takes, giving its very pixels without
// drawing: stroked as a path, by those of Qt's aliased fill; thin, by those of
// its thin lines. One that may meet the image's edge (where Qt shortens it
// first) is read back from Qt's drawing of it on a blank image, one kept
// between reads with a painter open on it.
class LineReader {
public:
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The line's pixels as Qt paints it on an image of `target`'s size.
    LineRuns read(const Line& line, const QTransform& device, QSize target);
    // Whether read() finds the line's pixels without drawing: then reading
    // costs less than Qt painting it, and a line is worth reading the first
    // time it is seen. A thin line is, where it lies inside the image.
    static bool computes(const Line& line, const QTransform& device, QSize target);
    // The pixels Qt's aliased fill of a path gives through a device
    // transform of scale and offset: its curves flattened as Qt flattens
    // them, its points rounded to 1/64 of a pixel, each pixel taken whose
    // centre lies inside. Empty where it lies too far out to be sure, or
    // is not one figure.
    LineRuns fill(const QPainterPath& path, const QTransform& device);
    LineRuns fill(std::span<const QPainterPath::Element> path, Qt::FillRule rule, const QTransform& device);
    // The outline Qt's stroker gives a line with round ends and a pen of
    // `width`, element for element and number for number; false for a line
    // of no length, whose stroke is empty.
    static bool roundStroke(QLineF line, double width, std::array<QPainterPath::Element, 15>& outline);
    // The pixels of a line one device pixel wide with round ends, as Qt's
    // thin line steps along it from pixel to pixel through an offset; empty
    // for a line of no length, which Qt draws as a point.
    static LineRuns thin(QLineF line, const QTransform& device);

private:
    struct Point {
        int x, y; // 1/64 pixel
    };
    struct Edge {
        int top, bottom; // rows whose centres it crosses
        std::int64_t x, slope; // 1/65536 pixel, at the top row's centre
        int winding;
    };
    struct Crossing {
        int x, winding;
    };
    // Kept between fills, so a fill allocates nothing once they have grown:
    // the flattened outline, its edges by top row, those crossing the row
    // at hand and their crossings there by place.
    std::vector<QPointF> m_flat;
    std::vector<Edge> m_edges;
    std::vector<Edge> m_active;
    std::vector<Crossing> m_crossings;
    QImage m_scratch;
    std::unique_ptr<QPainter> m_painter; // open on m_scratch
    LineRuns readDrawn(const Line& line, const QTransform& device);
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
