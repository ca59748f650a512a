#include "font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPaintDevice>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

    // Whether a face is installed. Qt asks fontconfig's whole substitution
    // each time; a caption asks for its face and every stand-in. The answer
    // stands until the font database changes.
    bool installed(const QString& family)
    {
        static QHash<QString, bool> known;
        static QPointer<QGuiApplication> watched;
        if (watched != qGuiApp) {
            known.clear();
            watched = qGuiApp;
            if (qGuiApp)
                QObject::connect(
                    qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { known.clear(); });
        }
        const auto found = known.constFind(family);
        if (found != known.constEnd())
            return *found;
        const bool is = QFontDatabase::hasFamily(family);
        known.insert(family, is);
        return is;
    }

}

QFont toQFont(const Font& font)
{
    // A face that is not installed is asked for by its first installed
    // stand-in, the face Qt would substitute for it. Asked for by the
    // missing name, Qt would first have fontconfig sort every installed
    // face against that name, for fallbacks the stand-in does not need.
    QString family = font.name;
    if (!installed(family)) {
        const QStringList standIns = QFont::substitutes(family);
        const auto found = std::find_if(standIns.begin(), standIns.end(), installed);
        if (found != standIns.end())
            family = *found;
    }
    QFont result(family);
    // Points at the layer's fixed 96 dots per inch, so text keeps its size
    // relative to places given in twips on every screen.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size * 96.0 / 72.0))));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

void substituteFace(const FaceSubstitute& substitute)
{
    if (QFont::substitutes(substitute.face) != substitute.installed) {
        QFont::removeSubstitutions(substitute.face);
        QFont::insertSubstitutions(substitute.face, substitute.installed);
    }
}

void installFontSubstitutes()
{
    // Faces of Debian's fonts-liberation2 and fonts-dejavu-core that come
    // closest in shape and width.
    substituteFace({ QStringLiteral("Times New Roman"), { "Liberation Serif", "DejaVu Serif" } });
    substituteFace({ QStringLiteral("MS Sans Serif"), { "Liberation Sans", "DejaVu Sans" } });
}

namespace {

    // How far the caption's ink reaches, set on one line from the top left.
    QSizeF reach(const QFont& font, const QString& caption, const QPaintDevice* device)
    {
        const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        const QRectF ink = metrics.tightBoundingRect(caption);
        return { std::max(metrics.horizontalAdvance(caption), ink.right()), metrics.ascent() + ink.bottom() };
    }

    bool inside(QSizeF reach, QSizeF room)
    {
        return reach.width() <= room.width() && (room.height() <= 0 || reach.height() <= room.height());
    }

}

QFont captionFont(const Font& font, const QString& caption, QSizeF room, const QPaintDevice* device)
{
    const QFont designed = toQFont(font);
    const QStringList standIns = QFont::substitutes(font.name);
    if (caption.isEmpty() || room.width() <= 0 || standIns.isEmpty() || installed(font.name))
        return designed;

    QFont best = designed;
    int bestSize = 0;
    for (const QString& family : standIns) {
        if (!installed(family))
            continue;
        QFont candidate = designed;
        candidate.setFamily(family);
        int size = designed.pixelSize();
        for (; size > 1; --size) {
            candidate.setPixelSize(size);
            const QSizeF needed = reach(candidate, caption, device);
            if (inside(needed, room))
                break;
            // Straight to about the size that fits, then a pixel at a time.
            double ratio = room.width() / needed.width();
            if (room.height() > 0)
                ratio = std::min(ratio, room.height() / needed.height());
            size = std::min(size, static_cast<int>(std::floor(size * ratio)) + 1);
        }
        if (size > bestSize) {
            candidate.setPixelSize(std::max(size, 1));
            best = candidate;
            bestSize = size;
        }
        // None of the later stand-ins can set it larger than designed.
        if (bestSize >= designed.pixelSize())
            break;
    }
    return best;
}

bool canShow(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyph 0 is a font's "missing" glyph, which fallback chose where no
    // installed font has the character.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end())
            return false;
    }
    return !layout.glyphRuns().isEmpty() || text.isEmpty();
}

}
