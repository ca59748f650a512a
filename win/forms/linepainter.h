#pragma once

#include <QPainterPath>
#include <QRectF>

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

}
