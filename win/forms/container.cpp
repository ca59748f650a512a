#include "container.h"

#include "linelayer.h"

#include <QPalette>
#include <QWidget>

namespace forms {

Container::~Container() = default;

void Container::attachSurface(QWidget& surface, Scale scale, BgrColor backColor)
{
    m_surface = &surface;
    m_scale = scale;
    m_lineLayer = new LineLayer(surface);
    setBackColor(backColor);
}

void Container::setBackColor(BgrColor colour)
{
    m_backColor = colour;
    if (!m_surface)
        return;
    QPalette palette = m_surface->palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    m_surface->setPalette(palette);
    m_surface->update();
}

void Container::stackAsGraphical(QWidget& child) { child.stackUnder(m_lineLayer); }

}
