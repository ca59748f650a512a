#include "linepainter.h"

#include "line.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace forms {

void paintLine(QPainter& painter, const Line& line)
{
    if (!line.visible())
        return;
    // Width 1 is a cosmetic pen; wider lines get round ends, like the
    // platform's wide pens.
    QPen pen(toQColor(line.borderColor()));
    pen.setWidth(std::max(1, line.borderWidth()));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawLine(line.pixelLine());
}

QRectF boundsOf(const Line& line)
{
    const QLineF l = line.pixelLine();
    const double margin = std::max(1, line.borderWidth()) / 2.0 + 2.0;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-margin, -margin, margin, margin);
}

}
