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
    const bool redraw = ratio != m_ratio;
    if (!m_image.isNull() && !redraw) {
        QPainter painter(&grown);
        painter.drawImage(QPointF(0, 0), m_image);
    }
    m_image = std::move(grown);
    m_size = size;
    m_ratio = ratio;
    if (redraw) {
        for (const Circle& circle : m_circles)
            paint(circle);
    }
}

void PersistentImage::circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill)
{
    ensureSize(QSize(static_cast<int>(centre.x() + radius) + 2, static_cast<int>(centre.y() + radius) + 2));
    const Circle drawn { centre, radius, outline, fill };
    std::erase(m_circles, drawn);
    m_circles.push_back(drawn);
    paint(drawn);
}

void PersistentImage::paint(const Circle& circle)
{
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One of the window's pixels wide, however many device pixels that is.
    painter.setPen(QPen(circle.outline, 1));
    if (circle.fill)
        painter.setBrush(*circle.fill);
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.centre, circle.radius, circle.radius);
}

void PersistentImage::clear()
{
    m_image.fill(Qt::transparent);
    m_circles.clear();
}

}
