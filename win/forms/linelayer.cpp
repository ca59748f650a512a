#include "linelayer.h"

#include "line.h"
#include "linepainter.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace forms {

LineLayer::LineLayer(QWidget& surface)
    : QWidget(&surface)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, surface.width(), surface.height());
    surface.installEventFilter(this);
}

void LineLayer::add(const Line& line)
{
    m_lines.push_back(&line);
    lineMoved({}, boundsOf(line));
}

void LineLayer::remove(const Line& line)
{
    std::erase(m_lines, &line);
    lineMoved({}, boundsOf(line));
}

void LineLayer::lineMoved(const QRectF& before, const QRectF& after)
{
    const QRectF damaged = before.united(after);
    if (!damaged.isEmpty())
        update(damaged.toAlignedRect());
}

void LineLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const Line* line : m_lines)
        paintLine(painter, *line);
}

bool LineLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    return QWidget::eventFilter(watched, event);
}

}
