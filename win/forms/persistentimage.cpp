#include "persistentimage.h"

#include <QPainter>

#include <cmath>

namespace forms {

void PersistentImage::ensureSize(QSize size)
{
    const QSize wanted = m_size.expandedTo(size);
    if (wanted != m_size && !wanted.isEmpty())
        resize(wanted, m_ratio);
}

void PersistentImage::setPixelRatio(qreal ratio)
{
    if (ratio > 0 && ratio != m_ratio)
        resize(m_size, ratio);
}

void PersistentImage::resize(QSize size, qreal ratio)
{
    const QSize device(static_cast<int>(std::ceil(size.width() * ratio)),
        static_cast<int>(std::ceil(size.height() * ratio)));
    QImage grown(device, QImage::Format_ARGB32_Premultiplied);
    grown.setDevicePixelRatio(ratio);
    grown.fill(Qt::transparent);
    if (!m_image.isNull()) {
        QPainter painter(&grown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != m_ratio);
        painter.drawImage(QPointF(0, 0), m_image); // at its size in the window's pixels
    }
    m_image = std::move(grown);
    m_size = size;
    m_ratio = ratio;
}

void PersistentImage::circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill)
{
    ensureSize(QSize(static_cast<int>(centre.x() + radius) + 2, static_cast<int>(centre.y() + radius) + 2));
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One of the window's pixels wide, however many device pixels that is.
    painter.setPen(QPen(outline, 1));
    if (fill)
        painter.setBrush(*fill);
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

void PersistentImage::clear() { m_image.fill(Qt::transparent); }

}
