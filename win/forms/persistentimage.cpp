/*
 * Keeps a raster of circles together with the list of circles behind it, so that the raster can be
 * rebuilt for another pixel ratio or backdrop. While the image is null, changes of size, ratio or
 * backdrop are only noted; circle() or image() then fills a blank and replays the list in order.
 * Once it exists, growth copies the old pixels and a new circle is painted on top.
 */
#include "persistentimage.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace forms {

namespace {

    QSize devicePixels(QSize size, qreal ratio)
    {
        // Rounded up so a partly covered last device pixel is kept: 101 at ratio 1.25 gives 127.
        return QSize(static_cast<int>(std::ceil(size.width() * ratio)),
            static_cast<int>(std::ceil(size.height() * ratio)));
    }

}

void PersistentImage::ensureSize(QSize size)
{
    const QSize wanted = m_size.expandedTo(size);
    if (wanted == m_size || wanted.isEmpty())
        return;
    // Must be set before blank() runs below, which takes the new image's size from it.
    m_size = wanted;
    if (m_image.isNull())
        return;
    // What is drawn stays where it is, pixel for pixel.
    const QImage old = std::exchange(m_image, blank());
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), old);
}

void PersistentImage::setPixelRatio(qreal ratio)
{
    if (ratio <= 0 || ratio == m_ratio)
        return;
    m_ratio = ratio;
    if (!m_image.isNull())
        make();
}

void PersistentImage::setBackdrop(QColor colour)
{
    if (colour == m_backdrop)
        return;
    m_backdrop = colour;
    if (!m_image.isNull())
        make();
}

const QImage& PersistentImage::image() const
{
    if (m_image.isNull() && !m_size.isEmpty())
        make();
    return m_image;
}

QImage PersistentImage::blank() const
{
    QImage image(devicePixels(m_size, m_ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(m_ratio);
    image.fill(m_backdrop);
    return image;
}

void PersistentImage::make() const
{
    m_image = blank();
    for (const Circle& circle : m_circles)
        paint(circle);
}

void PersistentImage::circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill)
{
    // Centre 10 and radius 5 ask for 17, which leaves room for the half of the outline that lies
    // beyond 15.
    ensureSize(QSize(static_cast<int>(centre.x() + radius) + 2, static_cast<int>(centre.y() + radius) + 2));
    const Circle drawn { centre, radius, outline, fill };
    std::erase(m_circles, drawn);
    m_circles.push_back(drawn);
    // The list already holds this circle, so make() paints it too.
    if (m_image.isNull())
        make();
    else
        paint(drawn);
}

void PersistentImage::paint(const Circle& circle) const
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
    m_circles.clear();
    if (!m_image.isNull())
        m_image.fill(m_backdrop);
}

}
