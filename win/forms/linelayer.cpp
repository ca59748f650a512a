/*
 * Lays a transparent child widget over its surface and paints the registered lines in the order
 * they were added, skipping those whose bounds miss the damaged region. Lines are held by address,
 * so each must be removed before it is destroyed.
 */
#include "linelayer.h"

#include "line.h"
#include "linepainter.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace forms {

namespace {

    QRect pixelsOf(const Line& line) { return boundsOf(line).toAlignedRect(); }

}

LineLayer::LineLayer(QWidget& surface)
    : QWidget(&surface)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, surface.width(), surface.height());
    // A parent's resize does not resize its children, so the filter follows it.
    surface.installEventFilter(this);
}

void LineLayer::add(const Line& line)
{
    m_lines.push_back(&line);
    damage(line);
}

void LineLayer::remove(const Line& line)
{
    std::erase(m_lines, &line);
    // Reads the line's bounds, so the line must still be alive here.
    damage(line);
}

void LineLayer::damage(const Line& line) { update(pixelsOf(line)); }

void LineLayer::moved(const Line& line, const QRectF& was) { update((was | boundsOf(line)).toAlignedRect()); }

void LineLayer::paintEvent(QPaintEvent* event)
{
    const QRegion& area = event->region();
    QPainter painter(this);
    for (const Line* line : m_lines) {
        if (area.intersects(pixelsOf(*line)))
            paintLine(painter, *line);
    }
}

bool LineLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    return QWidget::eventFilter(watched, event);
}

}
