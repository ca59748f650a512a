#pragma once

#include "color.h"

#include <QPalette>

namespace forms {

// The colours the forms' controls are drawn in: a light face with black text,
// the same on every desktop. The desktop's palette (a dark one, say) would
// otherwise give white captions over the designs' light backgrounds.
// `back` is the container's BackColor (the Window role).
QPalette designPalette(BgrColor back);

}
