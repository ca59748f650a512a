#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <optional>

namespace forms {

// A form's background image: what Circle draws stays here until Clear. It
// grows to hold the largest area asked for and never shrinks, so drawings
// outside a window made smaller come back when it is made larger again.
class PersistentImage {
public:
    void ensureSize(QSize size);
    void circle(QPointF centre, double radius, QColor outline, std::optional<QColor> fill);
    void clear();

    const QImage& image() const { return m_image; }

private:
    QImage m_image;
};

}
