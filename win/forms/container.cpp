#include "container.h"

#include "accessibility.h"
#include "control.h"
#include "linepainter.h"
#include "palette.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <utility>

namespace forms {

Container::~Container()
{
    while (!m_accessible.empty())
        forgetAccessible(*m_accessible.begin()->first);
}

void Container::attachSurface(QWidget& surface, Scale scale, BgrColor backColor, bool layered)
{
    m_surface = &surface;
    m_scale = scale;
    m_below.kept = layered;
    markSurface(surface, *this);
    setBackColor(backColor);
}

void Container::setBackColor(BgrColor colour)
{
    m_backColor = colour;
    if (!m_surface)
        return;
    // The design's colours, never the desktop's: the controls on the
    // surface take them from it.
    m_surface->setPalette(designPalette(colour));
    damageBackground();
    m_surface->update();
}

void Container::addGraphic(Graphic& graphic, Graphic::Layer layer)
{
    if (layer == Graphic::Layer::Lines) {
        m_lines.push_back(&graphic);
        damageLines(graphic.area());
    } else {
        m_shapes.push_back(&graphic);
        damage(graphic.area());
    }
}

void Container::removeGraphic(const Graphic& graphic)
{
    const bool line = std::find(m_lines.begin(), m_lines.end(), &graphic) != m_lines.end();
    std::erase(m_shapes, &graphic);
    std::erase(m_lines, &graphic);
    if (m_pressed == &graphic)
        m_pressed = nullptr;
    forgetAccessible(graphic);
    if (line)
        damageLines(graphic.area());
    else
        damage(graphic.area());
}

void Container::damage(const QRect& area)
{
    if (!m_surface || area.isEmpty())
        return;
    if (!m_below.allStale)
        m_below.stale += area;
    if (m_holding)
        m_held += area;
    else
        m_surface->update(area);
}

void Container::damageLines(const QRegion& area)
{
    if (!m_surface || area.isEmpty())
        return;
    if (m_holding)
        m_held += area;
    else
        m_surface->update(area);
}

void Container::paintHeld()
{
    m_holding = false;
    if (m_held.isEmpty())
        return;
    // Painted and sent to the screen now: by the surface itself where it
    // can, or by Qt, with whatever else of the window it has waiting;
    // nothing where the surface is not shown.
    const QRegion held = std::exchange(m_held, QRegion());
    if (!paintNow(held))
        m_surface->repaint(held);
}

void Container::damageBackground()
{
    m_below.allStale = true;
    m_below.stale = QRegion();
}

void Container::addWindowed(Control& control) { m_windowed.push_back(&control); }

void Container::removeWindowed(const Control& control) { std::erase(m_windowed, &control); }

void Container::buildWidgets()
{
    bool made = false;
    // By index: a widget made may make controls of its own.
    for (std::size_t i = 0; i < m_windowed.size(); ++i) {
        if (!m_windowed[i]->built()) {
            m_windowed[i]->build();
            made = true;
        }
    }
    if (!made)
        return;
    for (Control* control : m_windowed)
        control->widget().raise();
    widgetsBuilt();
}

std::vector<const Graphic*> Container::graphics() const
{
    std::vector<const Graphic*> all(m_shapes.begin(), m_shapes.end());
    all.insert(all.end(), m_lines.begin(), m_lines.end());
    return all;
}

void Container::paintBelow(QPainter& painter, const QRect& rect, const Background& background) const
{
    painter.setClipRect(rect);
    // Nothing below the topmost graphic that covers the rectangle shows.
    std::size_t first = m_shapes.size();
    while (first > 0 && !m_shapes[first - 1]->covers(rect))
        --first;
    if (first == 0)
        background(painter, rect);
    else
        --first;
    for (std::size_t i = first; i < m_shapes.size(); ++i) {
        if (m_shapes[i]->area().intersects(rect))
            m_shapes[i]->paint(painter, rect);
    }
}

QImage* Container::prepareBelow(const QPainter& painter, const QRegion& region, const Background& background)
{
    if (!m_below.kept)
        return nullptr;
    // Only the window's own pixels: a grab or a print paints afresh.
    QPaintEngine* engine = painter.paintEngine();
    QBackingStore* store = m_surface->backingStore();
    if (!engine || !store || !engine->paintDevice() || engine->paintDevice() != store->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    QImage& target = *static_cast<QImage*>(engine->paintDevice());
    const qreal ratio = target.devicePixelRatio();
    const QTransform device = painter.deviceTransform();
    // Written into in place: an image shared with another would be copied
    // away from under the painter by the first write.
    if (device.type() > QTransform::TxScale || device.m11() != ratio || device.m22() != ratio
        || target.depth() % 8 != 0 || !target.isDetached())
        return nullptr;
    Below& below = m_below;
    bool made = false;
    if (below.image.size() != target.size() || below.image.format() != target.format()
        || below.image.devicePixelRatio() != ratio || below.device != device
        || below.size != m_surface->size()) {
        below.image = QImage(target.size(), target.format());
        below.image.setDevicePixelRatio(ratio);
        // Text is measured and placed by the device it is drawn on.
        below.image.setDotsPerMeterX(target.dotsPerMeterX());
        below.image.setDotsPerMeterY(target.dotsPerMeterY());
        below.device = device;
        below.origin = QPointF(-device.dx() / ratio, -device.dy() / ratio);
        below.size = m_surface->size();
        below.allStale = true;
        made = true;
    }
    if (below.allStale) {
        below.stale = QRegion(QRect(QPoint(0, 0), below.size));
        below.allStale = false;
    }
    // A new image is composed whole, so that the repaints after it only
    // copy; later, what went stale is composed where it is needed.
    const QRegion compose = made ? below.stale : below.stale & region;
    if (compose.isEmpty())
        return &target;
    QPainter composer(&below.image);
    // As the surface's painter began: the surface's pen, brush and font.
    composer.setPen(painter.pen());
    composer.setBrush(painter.brush());
    composer.setFont(painter.font());
    composer.setBackground(painter.background());
    composer.setLayoutDirection(painter.layoutDirection());
    composer.setRenderHints(painter.renderHints());
    composer.setWorldTransform(QTransform::fromTranslate(-below.origin.x(), -below.origin.y()));
    if (composer.deviceTransform() != device) {
        below.allStale = true;
        return nullptr;
    }
    for (const QRect& rect : compose)
        paintBelow(composer, rect, background);
    below.stale -= compose;
    return &target;
}

void Container::paintSurface(QPainter& painter, const QRegion& region, const Background& background)
{
    // Where no line is, what lies below the lines is painted straight into
    // the window: composing it in the kept image first and copying it from
    // there would only add a painter and a copy. The kept image stays stale
    // there until a line needs it.
    const bool lineMeets = std::any_of(m_lines.begin(), m_lines.end(), [&](const Graphic* line) {
        const QRect area = line->area();
        return !area.isEmpty() && region.intersects(area);
    });
    if (!lineMeets) {
        for (const QRect& rect : region)
            paintBelow(painter, rect, background);
        return;
    }
    // The whole surface before the kept image is made (the window's first
    // paint) is painted straight: making and composing the image first would
    // add an image and a copy of it to the first frame. The next paint that
    // needs it makes it and composes it whole.
    // (QRegion::contains(QRect) asks only whether they overlap.)
    const bool whole
        = m_below.image.isNull() && (QRegion(QRect(QPoint(0, 0), m_surface->size())) - region).isEmpty();
    QImage* target = whole ? nullptr : prepareBelow(painter, region, background);
    if (target) {
        paintOverBelow(painter, *target, region);
        return;
    }
    // The lines from the first that paints as a path on go once under the
    // whole region, after the rest, which lies below them: clipped a
    // rectangle at a time, a path would be built or filled once for each.
    std::size_t perRect = 0;
    while (perRect < m_lines.size()
        && !(m_lines[perRect]->paintsAsPath(painter) && !m_lines[perRect]->area().isEmpty()))
        ++perRect;
    for (const QRect& rect : region) {
        paintBelow(painter, rect, background);
        for (std::size_t i = 0; i < perRect; ++i) {
            if (m_lines[i]->area().intersects(rect))
                m_lines[i]->paint(painter, rect);
        }
    }
    if (perRect == m_lines.size())
        return;
    painter.setClipRegion(region);
    const QRect bounds = region.boundingRect();
    for (std::size_t i = perRect; i < m_lines.size(); ++i) {
        if (region.intersects(m_lines[i]->area()))
            m_lines[i]->paint(painter, bounds);
    }
}

bool Container::writeSurface(QImage& target, const QTransform& device, const QRegion& region) const
{
    for (const Graphic* line : m_lines) {
        const QRect area = line->area();
        if (!area.isEmpty() && region.intersects(area))
            return false;
    }
    for (const QRect& rect : region) {
        std::size_t top = m_shapes.size();
        while (top > 0 && !m_shapes[top - 1]->meets(rect))
            --top;
        if (top == 0 || !m_shapes[top - 1]->writeCovering(target, device, rect))
            return false;
    }
    return true;
}

void Container::paintOverBelow(QPainter& painter, QImage& target, const QRegion& region) const
{
    // Lines that stay where they were are written into the window's pixels
    // from the pixels Qt drew for them; the others are painted as below.
    const QTransform device = painter.deviceTransform();
    std::vector<char> written(m_lines.size());
    std::size_t perRect = m_lines.size();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const QRect area = m_lines[i]->area();
        if (area.isEmpty() || !region.intersects(area))
            continue;
        written[i] = m_lines[i]->prepareWrite(target, device, m_reader);
        if (!written[i] && perRect == m_lines.size() && m_lines[i]->paintsAsPath(painter))
            perRect = i;
    }
    const auto write = [&](const Graphic& line, const QRect& rect) {
        if (line.meets(rect))
            line.writeInto(target, device, deviceClipOf(device, rect));
    };
    const QImage& below = m_below.image;
    const auto pixelBytes = static_cast<std::size_t>(below.depth() / 8);
    for (const QRect& rect : region) {
        // The kept image lies pixel for pixel over the window's: the
        // rectangle's rows copied, the very pixels Qt's clip to it holds.
        const QRect pixels = deviceClipOf(device, rect) & target.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            std::memcpy(target.scanLine(y) + pixels.left() * pixelBytes,
                below.constScanLine(y) + pixels.left() * pixelBytes, pixels.width() * pixelBytes);
        }
        bool clipped = false;
        for (std::size_t i = 0; i < perRect; ++i) {
            if (written[i]) {
                write(*m_lines[i], rect);
            } else if (m_lines[i]->meets(rect)) {
                if (!clipped)
                    painter.setClipRect(rect);
                clipped = true;
                m_lines[i]->paint(painter, rect);
            }
        }
    }
    bool clipped = false;
    const QRect bounds = region.boundingRect();
    for (std::size_t i = perRect; i < m_lines.size(); ++i) {
        if (written[i]) {
            for (const QRect& rect : region)
                write(*m_lines[i], rect);
        } else if (region.intersects(m_lines[i]->area())) {
            if (!clipped)
                painter.setClipRegion(region);
            clipped = true;
            m_lines[i]->paint(painter, bounds);
        }
    }
}

bool Container::pressGraphic(QMouseEvent& event)
{
    const QPoint at = event.position().toPoint();
    m_pressed = nullptr;
    // The topmost that takes it.
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it) {
        if ((*it)->takesPress(at)) {
            m_pressed = *it;
            m_pressed->pressed(event);
            return true;
        }
    }
    return false;
}

bool Container::releaseGraphic(QMouseEvent& event)
{
    Graphic* pressed = std::exchange(m_pressed, nullptr);
    if (!pressed)
        return false;
    pressed->released(event);
    return true;
}

}
