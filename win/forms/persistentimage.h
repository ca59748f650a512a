#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>

namespace forms {

// A form's background image: what Circle draws stays here until Clear. It
// grows to hold the largest area asked for and never shrinks, so drawings
// outside a window made smaller come back when it is made larger again.
//
// Beside the drawing itself (transparent where nothing was drawn) it keeps
// the drawing laid over the backdrop colour, opaque: painting the window is
// then a plain copy of that, not a blend over a fresh fill on every repaint.
class PersistentImage {
public:
    void ensureSize(QSize size);
    void circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill);
    void clear();
    void setBackdrop(QColor colour);

    // The drawing alone: transparent where nothing was drawn.
    const QImage& image() const { return m_image; }
    // The drawing over the backdrop, the same size.
    const QImage& shown() const { return m_shown; }
    QColor backdrop() const { return m_backdrop; }

private:
    void compose(const QRect& area);

    QImage m_image;
    QImage m_shown;
    QColor m_backdrop = Qt::white;
};

}
