/*
 * Turns SVG text into a square image, or into a null image with the reason when Qt cannot parse
 * the text or finds no extent in it.
 */
#include "render.h"

#include <QPainter>
#include <QSvgRenderer>

namespace icon {

Rendering render(const QByteArray& svgText, int size)
{
    QSvgRenderer renderer(svgText);
    if (!renderer.isValid())
        return { {}, QStringLiteral("not a drawing Qt SVG can read") };
    // An empty box has to be turned away here, because its sides are divisors below.
    const QRectF box = renderer.viewBoxF();
    if (box.isEmpty())
        return { {}, QStringLiteral("the drawing has no size (no viewBox, width or height)") };

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tighter side sets the scale: a 2 by 1 box at size 16 gets min(8, 16) = 8, is drawn 16 by
    // 8 and starts at (0, 4).
    const double scale = std::min(size / box.width(), size / box.height());
    const QSizeF drawn = box.size() * scale;
    renderer.render(
        &painter, QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn));
    painter.end();
    return { image, {} };
}

} // namespace icon
