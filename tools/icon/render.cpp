#include "render.h"

#include <QPainter>

namespace icon {
namespace {

    Qt::PenCapStyle penCap(LineCap cap)
    {
        switch (cap) {
        case LineCap::Round:
            return Qt::RoundCap;
        case LineCap::Square:
            return Qt::SquareCap;
        case LineCap::Butt:
            break;
        }
        return Qt::FlatCap;
    }

    void applyPaint(QPainter& painter, const Paint& paint)
    {
        if (paint.stroke && paint.strokeWidth > 0)
            painter.setPen(
                QPen(*paint.stroke, paint.strokeWidth, Qt::SolidLine, penCap(paint.cap), Qt::MiterJoin));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(paint.fill ? QBrush(*paint.fill) : QBrush(Qt::NoBrush));
    }

    struct ShapePainter {
        QPainter& painter;

        void operator()(const Rect& r) const
        {
            const QRectF rect(r.x, r.y, r.width, r.height);
            if (r.rx > 0 && r.ry > 0)
                painter.drawRoundedRect(rect, r.rx, r.ry);
            else
                painter.drawRect(rect);
        }
        void operator()(const Circle& c) const { painter.drawEllipse(QPointF(c.cx, c.cy), c.r, c.r); }
        void operator()(const Line& l) const { painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2)); }
    };

} // namespace

QImage render(const Drawing& drawing, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF& box = drawing.viewBox;
    const double scale = std::min(size / box.width(), size / box.height());
    painter.translate((size - box.width() * scale) / 2, (size - box.height() * scale) / 2);
    painter.scale(scale, scale);
    painter.translate(-box.topLeft());

    for (const Shape& shape : drawing.shapes) {
        applyPaint(painter, shape.paint);
        std::visit(ShapePainter { painter }, shape.geometry);
    }
    painter.end();
    return image;
}

} // namespace icon
