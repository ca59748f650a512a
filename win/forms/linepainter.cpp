#include "linepainter.h"

#include "line.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>

namespace forms {

namespace {

    // Round ends, like the platform's wide pens; one of the window's pixels
    // wide at the least, however many device pixels that is.
    QPen penOf(const Line& line)
    {
        QPen pen(toQColor(line.borderColor()));
        pen.setWidth(std::max(1, line.borderWidth()));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

}

void paintLine(QPainter& painter, const Line& line)
{
    if (!line.visible())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen wider than a device pixel is stroked as a path: the outline of
    // that stroke, filled, gives the same pixels without building it again.
    if (strokedAsPath(painter, line)) {
        painter.fillPath(line.outline(), toQColor(line.borderColor()));
        return;
    }
    painter.setPen(penOf(line));
    painter.drawLine(line.pixelLine());
}

bool strokedAsPath(const QPainter& painter, const Line& line)
{
    return line.borderWidth() > 1 || painter.deviceTransform().isScaling();
}

QPainterPath strokeOf(const Line& line)
{
    const QLineF l = line.pixelLine();
    QPainterPath path(l.p1());
    path.lineTo(l.p2());
    QPainterPath outline = QPainterPathStroker(penOf(line)).createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

QRectF boundsOf(const Line& line)
{
    const QLineF l = line.pixelLine();
    const double margin = std::max(1, line.borderWidth()) / 2.0 + 2.0;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-margin, -margin, margin, margin);
}

}
