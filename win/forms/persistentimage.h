#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <optional>
#include <vector>

namespace forms {

// A form's background image: what Circle draws stays here until Clear,
// transparent where nothing was drawn. It grows to hold the largest area
// asked for and never shrinks, so drawings outside a window made smaller come
// back when it is made larger again.
//
// Sizes and places are in the window's pixels; the image itself is kept in
// the screen's device pixels (the window's pixel ratio), so what is drawn is
// as fine as the screen can show it. When the ratio changes (the window went
// to another screen) what was drawn since the last Clear is drawn again at
// the new ratio, as fine as if it had been drawn there.
class PersistentImage {
public:
    void ensureSize(QSize size);
    void setPixelRatio(qreal ratio);
    void circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill);
    void clear();

    // Its device pixel ratio is the window's.
    const QImage& image() const { return m_image; }
    // The size in the window's pixels.
    QSize size() const { return m_size; }

private:
    struct Circle {
        QPointF centre;
        double radius;
        QColor outline;
        std::optional<QColor> fill;
        bool operator==(const Circle&) const = default;
    };

    void resize(QSize size, qreal ratio);
    void paint(const Circle& circle);

    // What is drawn, in order; a circle drawn again over itself is kept
    // once, at its latest place in the order, which paints the same pixels.
    std::vector<Circle> m_circles;
    QImage m_image;
    QSize m_size;
    qreal m_ratio = 1;
};

}
