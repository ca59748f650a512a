#pragma once

#include <QRectF>

class QPainter;

namespace forms {

class Line;

// How a Line looks: its pen and the pixels it can touch.
void paintLine(QPainter& painter, const Line& line);
QRectF boundsOf(const Line& line);

}
