#include "persistentimage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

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
    m_shown = QImage(wanted, QImage::Format_RGB32);
    compose(m_shown.rect());
}

void PersistentImage::circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill)
{
    ensureSize(QSize(static_cast<int>(centre.x() + radius) + 2, static_cast<int>(centre.y() + radius) + 2));
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(outline, 0)); // cosmetic: one pixel at any scale
        if (fill)
            painter.setBrush(*fill);
        else
            painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    }
    const int left = static_cast<int>(std::floor(centre.x() - radius)) - 2;
    const int top = static_cast<int>(std::floor(centre.y() - radius)) - 2;
    const int right = static_cast<int>(std::ceil(centre.x() + radius)) + 2;
    const int bottom = static_cast<int>(std::ceil(centre.y() + radius)) + 2;
    compose(QRect(QPoint(left, top), QPoint(right, bottom)));
}

void PersistentImage::clear()
{
    m_image.fill(Qt::transparent);
    m_shown.fill(m_backdrop);
}

void PersistentImage::setBackdrop(QColor colour)
{
    if (colour == m_backdrop)
        return;
    m_backdrop = colour;
    compose(m_shown.rect());
}

void PersistentImage::compose(const QRect& area)
{
    const QRect inside = area & m_shown.rect();
    if (inside.isEmpty())
        return;
    QPainter painter(&m_shown);
    painter.setClipRect(inside);
    painter.fillRect(inside, m_backdrop);
    painter.drawImage(inside.topLeft(), m_image, inside);
}

}
