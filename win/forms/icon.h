#pragma once

#include <QByteArray>
#include <QIcon>

namespace forms {

// A window icon from an SVG drawing, drawn at the sizes title bars, task bars
// and switchers ask for; null when the drawing cannot be read. Needs a
// running QGuiApplication.
QIcon svgIcon(const QByteArray& drawing);

}
