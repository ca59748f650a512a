#include "shape.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace forms {

namespace {

    class ShapeWidget : public QWidget {
    public:
        explicit ShapeWidget(const Shape& shape)
            : m_shape(shape)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            const int width = std::max(1, m_shape.borderWidth());
            QPen pen(toQColor(m_shape.borderColor()), width);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The outline lies inside the shape's rectangle.
            const double inset = width / 2.0;
            painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        }

    private:
        const Shape& m_shape;
    };

}

Shape::Shape(Container& container, const ShapeDesign& design)
    : Control(container, new ShapeWidget(*this), Stacking::Graphical, design.place)
    , m_borderColor(design.borderColor)
    , m_borderWidth(design.borderWidth)
{
    setVisible(design.visible);
}

Shape::~Shape() = default;

void Shape::setBorderColor(BgrColor colour)
{
    m_borderColor = colour;
    widget().update();
}

void Shape::setBorderWidth(int pixels)
{
    m_borderWidth = pixels;
    widget().update();
}

}
