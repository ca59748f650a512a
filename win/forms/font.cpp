#include "font.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace forms {

QFont toQFont(const Font& font)
{
    QFont result(font.name);
    // Points at the layer's fixed 96 dots per inch, so text keeps its size
    // relative to places given in twips on every screen.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size * 96.0 / 72.0))));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

void installFontSubstitutes()
{
    struct Substitute {
        const char* face;
        QStringList installed;
    };
    // Faces of Debian's fonts-liberation2 and fonts-dejavu-core that come
    // closest in shape and width.
    const Substitute substitutes[] = {
        { "Times New Roman", { "Liberation Serif", "DejaVu Serif" } },
        { "MS Sans Serif", { "Liberation Sans", "DejaVu Sans" } },
        { "Myriad Condensed", { "DejaVu Sans Condensed", "Liberation Sans Narrow", "Liberation Sans" } },
        { "Newtron ICG Alt", { "DejaVu Serif Condensed", "DejaVu Serif" } },
    };
    for (const auto& substitute : substitutes) {
        const QString face = QString::fromLatin1(substitute.face);
        if (QFont::substitutes(face) != substitute.installed) {
            QFont::removeSubstitutions(face);
            QFont::insertSubstitutions(face, substitute.installed);
        }
    }
}

}
