/*
 * Draws an unfilled rectangular outline as a graphic that its container lists from construction to
 * destruction; the border setters store the value and report the area as damaged.
 */
#include "shape.h"

#include "container.h"

#include <QPainter>

#include <algorithm>

namespace forms {

Shape::Shape(Container& container, const ShapeDesign& design)
    : Control(container, design.place)
    , m_borderColor(design.borderColor)
    , m_borderWidth(design.borderWidth)
{
    setVisible(design.visible);
    container.addGraphic(*this, Layer::Shapes);
}

Shape::~Shape() { container().removeGraphic(*this); }

void Shape::setBorderColor(BgrColor colour)
{
    m_borderColor = colour;
    container().damage(area());
}

void Shape::setBorderWidth(int pixels)
{
    m_borderWidth = pixels;
    container().damage(area());
}

QRect Shape::area() const { return visible() ? pixelRect() : QRect(); }

void Shape::paint(QPainter& painter, const QRect&) const
{
    painter.save();
    // A width of 0 or less is drawn as 1.
    const int width = std::max(1, m_borderWidth);
    QPen pen(toQColor(m_borderColor), width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The outline lies inside the shape's rectangle.
    const double inset = width / 2.0;
    const QRect place = pixelRect();
    painter.setClipRect(place, Qt::IntersectClip);
    painter.translate(place.topLeft());
    // The pen straddles its line, so the line moves in by half the width: at width 3 it runs at
    // 1.5 and covers 0 to 3.
    painter.drawRect(QRectF(0, 0, place.width(), place.height()).adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

}
