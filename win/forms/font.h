#pragma once

#include <QFont>
#include <QString>

namespace forms {

// A control's font as a design names it. The size is in points and is turned
// into pixels at the layer's fixed 96 dots per inch.
struct Font {
    QString name = QStringLiteral("MS Sans Serif");
    double size = 8.25;
    bool bold = false;
    bool italic = false;
};

QFont toQFont(const Font& font);

// Maps the faces that designs name ("Times New Roman", "MS Sans Serif",
// "Myriad Condensed", "Newtron ICG Alt") to similar installed faces. Safe to
// call more than once; the Runtime calls it.
void installFontSubstitutes();

}
