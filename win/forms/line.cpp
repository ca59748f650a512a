#include "line.h"

#include "container.h"
#include "linelayer.h"
#include "linepainter.h"

namespace forms {

Line::Line(Container& container, const LineDesign& design)
    : m_container(container)
    , m_x1(design.x1)
    , m_y1(design.y1)
    , m_x2(design.x2)
    , m_y2(design.y2)
    , m_borderColor(design.borderColor)
    , m_borderWidth(design.borderWidth)
    , m_visible(design.visible)
{
    m_container.lineLayer().add(*this);
}

Line::~Line() { m_container.lineLayer().remove(*this); }

template<typename Change>
void Line::change(Change&& apply)
{
    const QRectF before = boundsOf(*this);
    apply();
    m_container.lineLayer().lineMoved(before, boundsOf(*this));
}

void Line::setX1(float value) { change([&] { m_x1 = value; }); }
void Line::setY1(float value) { change([&] { m_y1 = value; }); }
void Line::setX2(float value) { change([&] { m_x2 = value; }); }
void Line::setY2(float value) { change([&] { m_y2 = value; }); }
void Line::setBorderColor(BgrColor colour) { change([&] { m_borderColor = colour; }); }
void Line::setBorderWidth(int pixels) { change([&] { m_borderWidth = pixels; }); }
void Line::setVisible(bool visible) { change([&] { m_visible = visible; }); }

QLineF Line::pixelLine() const
{
    const Scale scale = m_container.scale();
    return QLineF(scale.toPixels(m_x1), scale.toPixels(m_y1), scale.toPixels(m_x2), scale.toPixels(m_y2));
}

}
