#include "icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>

namespace forms {

QIcon svgIcon(const QByteArray& drawing)
{
    QSvgRenderer renderer(drawing);
    const QRectF box = renderer.viewBoxF();
    if (!renderer.isValid() || box.isEmpty())
        return {};
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The view box scaled to fit and centred.
        const double scale = std::min(size / box.width(), size / box.height());
        const QSizeF drawn = box.size() * scale;
        renderer.render(
            &painter, QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}
