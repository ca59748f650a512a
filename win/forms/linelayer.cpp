#include "linelayer.h"

#include "line.h"
#include "linepainter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace forms {

namespace {

    const QEvent::Type closeBatchEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

    QRect pixelsOf(const Line& line) { return boundsOf(line).toAlignedRect(); }

}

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
    update(pixelsOf(line));
}

void LineLayer::remove(const Line& line)
{
    std::erase(m_lines, &line);
    QRegion damage(pixelsOf(line));
    const auto moved
        = std::find_if(m_moved.begin(), m_moved.end(), [&](const Moved& m) { return m.line == &line; });
    if (moved != m_moved.end()) {
        for (const QRect& shown : moved->shown)
            damage += shown;
        m_moved.erase(moved);
    }
    update(damage);
}

void LineLayer::lineChanging(const Line& line)
{
    if (std::any_of(m_moved.begin(), m_moved.end(), [&](const Moved& m) { return m.line == &line; }))
        return;
    const QRect before = pixelsOf(line);
    m_moved.push_back({ &line, { before } });
    if (!m_closePosted) {
        m_closePosted = true;
        QCoreApplication::postEvent(this, new QEvent(closeBatchEvent));
        // Asking for a repaint now keeps it in this round of events; the
        // batch's close adds the rest.
        update(before);
    }
}

void LineLayer::closeBatch()
{
    m_closePosted = false;
    if (m_moved.empty())
        return;
    QRegion damage;
    for (const Moved& moved : m_moved) {
        for (const QRect& shown : moved.shown)
            damage += shown;
        damage += pixelsOf(*moved.line);
    }
    m_moved.clear();
    update(damage);
}

bool LineLayer::event(QEvent* event)
{
    if (event->type() == closeBatchEvent) {
        closeBatch();
        return true;
    }
    return QWidget::event(event);
}

void LineLayer::paintEvent(QPaintEvent* event)
{
    // A line painted in the middle of a batch may stay on screen there.
    for (Moved& moved : m_moved) {
        const QRect now = pixelsOf(*moved.line);
        if (moved.shown.back() != now)
            moved.shown.push_back(now);
    }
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
