#pragma once

// The shapes of a small icon drawing, read from a plain subset of SVG:
// <svg> with a viewBox, and <rect>, <circle>, <line> with solid fill and
// stroke. Anything else is refused, so a drawing never renders with parts
// silently missing.

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace icon {

enum class LineCap { Butt, Round, Square };

struct Paint {
    std::optional<QColor> fill; // empty: no fill
    std::optional<QColor> stroke; // empty: no stroke
    double strokeWidth = 1.0;
    LineCap cap = LineCap::Butt;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;
};

struct Circle {
    double cx = 0, cy = 0, r = 0;
};

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Shape {
    std::variant<Rect, Circle, Line> geometry;
    Paint paint;
};

struct Drawing {
    QRectF viewBox;
    std::vector<Shape> shapes;
};

struct ParseResult {
    std::optional<Drawing> drawing; // empty when the text was refused
    QString error; // why, with the line number
};

ParseResult parseDrawing(const QByteArray& svgText);

} // namespace icon
