#pragma once

#include "drawing.h"

#include <QImage>

namespace icon {

// Paints the drawing, antialiased, on a transparent square of side `size`
// pixels; the view box is scaled to fit and centred.
QImage render(const Drawing& drawing, int size);

} // namespace icon
