#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace icon {

struct Rendering {
    QImage image; // null when the drawing could not be read
    QString error; // why
};

// Paints an SVG drawing, antialiased, on a transparent square of side `size`
// pixels; the drawing's view box is scaled to fit and centred.
Rendering render(const QByteArray& svgText, int size);

} // namespace icon
