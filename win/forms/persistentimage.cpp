#include "persistentimage.h"

#include <QPainter>

#include <algorithm>

namespace forms {

void PersistentImage::ensureSize(QSize size)
{
    const QSize wanted = m_image.size().expandedTo(size);
    if (wanted == m_image.size() || wanted.isEmpty())
        return;
    QImage grown(wanted, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!m_image.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, m_image);
    }
    m_image = std::move(grown);
}

void PersistentImage::circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill)
{
    ensureSize(QSize(static_cast<int>(centre.x() + radius) + 2, static_cast<int>(centre.y() + radius) + 2));
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(outline, 0)); // cosmetic: one pixel at any scale
    if (fill)
        painter.setBrush(*fill);
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

void PersistentImage::clear()
{
    m_image.fill(Qt::transparent);
}

}
