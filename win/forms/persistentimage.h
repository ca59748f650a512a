#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <optional>
#include <vector>

namespace forms {

// A form's background image: what Circle draws stays here until Clear, over
// the backdrop (the form's back colour) where nothing was drawn. It grows to
// hold the largest area asked for and never shrinks, so drawings outside a
// window made smaller come back when it is made larger again.
//
// Sizes and places are in the window's pixels; the image itself is kept in
// the screen's device pixels (the window's pixel ratio), so what is drawn is
// as fine as the screen can show it. When the ratio changes (the window went
// to another screen) or the backdrop does, what was drawn since the last
// Clear is drawn again, as fine as if it had been drawn there.
//
// Drawn over the backdrop straight away, opaque, the image is what the window
// shows: a repaint copies its pixels, with nothing to blend. Every colour it
// draws in is opaque and edges are not smoothed, so each pixel is the colour
// of the last circle that covers it, as over any backdrop. It is made when it
// is first drawn into or looked at, not at every size the window passes
// through before it shows.
class PersistentImage {
public:
    void ensureSize(QSize size);
    void setPixelRatio(qreal ratio);
    void setBackdrop(QColor colour);
    void circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill);
    void clear();

    // Its device pixel ratio is the window's.
    const QImage& image() const;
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

    // The backdrop at the size and ratio asked for.
    QImage blank() const;
    // The image made again with what is drawn.
    void make() const;
    void paint(const Circle& circle) const;

    // What is drawn, in order; a circle drawn again over itself is kept
    // once, at its latest place in the order, which paints the same pixels.
    std::vector<Circle> m_circles;
    // Null until it is needed.
    mutable QImage m_image;
    QSize m_size;
    qreal m_ratio = 1;
    QColor m_backdrop = Qt::white;
};

}
