#include "container.h"

#include "accessibility.h"
#include "palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace forms {

Container::~Container()
{
    while (!m_accessible.empty())
        forgetAccessible(*m_accessible.begin()->first);
}

void Container::attachSurface(QWidget& surface, Scale scale, BgrColor backColor)
{
    m_surface = &surface;
    m_scale = scale;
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
    m_surface->update();
}

void Container::addGraphic(Graphic& graphic, Graphic::Layer layer)
{
    (layer == Graphic::Layer::Lines ? m_lines : m_shapes).push_back(&graphic);
    damage(graphic.area());
}

void Container::removeGraphic(const Graphic& graphic)
{
    std::erase(m_shapes, &graphic);
    std::erase(m_lines, &graphic);
    if (m_pressed == &graphic)
        m_pressed = nullptr;
    forgetAccessible(graphic);
    damage(graphic.area());
}

void Container::damage(const QRect& area)
{
    if (m_surface && !area.isEmpty())
        m_surface->update(area);
}

std::vector<const Graphic*> Container::graphics() const
{
    std::vector<const Graphic*> all(m_shapes.begin(), m_shapes.end());
    all.insert(all.end(), m_lines.begin(), m_lines.end());
    return all;
}

void Container::paintSurface(
    QPainter& painter, const QRegion& region, const std::function<void(const QRect&)>& background) const
{
    // The lines from the first that paints as a path on go once under the
    // whole region, after the rest, which lies below them: clipped a
    // rectangle at a time, a path would be built or filled once for each.
    std::size_t perRect = 0;
    while (perRect < m_lines.size()
        && !(m_lines[perRect]->paintsAsPath(painter) && !m_lines[perRect]->area().isEmpty()))
        ++perRect;
    for (const QRect& rect : region) {
        painter.setClipRect(rect);
        background(rect);
        for (const Graphic* graphic : m_shapes) {
            if (graphic->area().intersects(rect))
                graphic->paint(painter, rect);
        }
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
