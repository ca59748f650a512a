#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace forms {

class Line;

// How a Line looks: its pen and the pixels it can touch.
void paintLine(QPainter& painter, const Line& line);
// The outline of a wide line's stroke.
QPainterPath strokeOf(const Line& line);
QRectF boundsOf(const Line& line);

}
