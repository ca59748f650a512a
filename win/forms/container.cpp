#include "container.h"

#include "linelayer.h"
#include "palette.h"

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
    // The design's colours, never the desktop's: the controls on the
    // surface take them from it.
    m_surface->setPalette(designPalette(colour));
    m_surface->update();
}

void Container::stackAsGraphical(QWidget& child) { child.stackUnder(m_lineLayer); }

}
