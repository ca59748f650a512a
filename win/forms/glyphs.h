#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QVarLengthArray>

#include <optional>
#include <utility>

class QPainter;

namespace forms {

// One line of text set in one font, as glyphs and where they stand.
struct SetLine {
    QGlyphRun run;
    qreal width = 0; // the natural width of the text
    QSize size; // the line's box, whole pixels
};

// Sets lines of text in one font from pairs of neighbouring characters, each
// shaped once: a readout that shows a new time every second is set from the
// same few dozen pairs instead of being shaped anew. A text is composed only
// where that gives what shaping it whole gives: one glyph per character,
// each character's glyph the same whatever its neighbours, no trailing
// space; otherwise compose() returns nothing and the caller shapes it.
class GlyphComposer {
public:
    explicit GlyphComposer(const QFont& font = {});

    const QFont& font() const { return m_font; }
    std::optional<SetLine> compose(const QString& text) const;

    // The text shaped whole on one line, as a label lays it out.
    static std::optional<SetLine> shape(const QFont& font, const QString& text);

private:
    struct Pair {
        quint32 first = 0; // glyph of each character
        quint32 second = 0;
        qreal step = 0; // from the first glyph to the second
        qreal baseline = 0;
        bool usable = false;
    };
    const Pair& pair(QChar a, QChar b) const;
    // Learns at once every pair of the text's characters (and of the
    // digits, where it has one: a number that changes), from one line that
    // holds each pair once.
    void learnPairs(const QString& text) const;
    // The natural width of one character alone; empty when unusable.
    std::optional<qreal> alone(QChar c) const;

    QFont m_font;
    mutable QHash<quint32, Pair> m_pairs;
    mutable QHash<char16_t, std::optional<qreal>> m_alone;
    mutable QRawFont m_raw;
    mutable std::optional<QSize> m_lineBox; // of a line in this font, by its height
};

// Pictures of glyphs as the painter's own rasteriser paints them over an
// opaque background, each made once for a glyph (or a few glyphs that reach
// into each other) where it stands, then copied there: a readout repainted
// every second copies a few small images instead of rasterising its glyphs
// again (filling their outlines, where they are larger than Qt's glyph
// cache). A picture is painted at the very device coordinates it is copied
// to: Qt's outlines are not exact under translation.
//
// A run is painted from pictures only where that gives exactly the pixels
// painting it directly gives: every pixel that a glyph reaches (its ink, and
// for glyphs filled as outlines its outline's bounds) is in its picture and
// no other's, the glyphs stand on the 1/64 pixel grid
// glyph positions come on, the painter scales by a whole power of two and
// offsets by whole device pixels, onto an image of 32-bit pixels. Elsewhere
// paint() returns false and the caller draws the run.
class GlyphCells {
public:
    // Paints `run` at `at` in the painter's pen, over `back` (already
    // filled beneath it), where its glyphs meet `clip` (in the painter's
    // coordinates); glyphs not yet pictured are drawn directly.
    bool paint(QPainter& painter, QPointF at, const QGlyphRun& run, QColor back, const QRectF& clip);
    // The same without a painter, into `target` as painted through
    // `device` with `pen`: fills `deviceClip` (device pixels) with `back`,
    // then copies the pictures of the glyphs meeting `clip` there. Only
    // where paint() made them for this run's glyphs, device, pen and
    // background; false leaves `target` as it was, for paint().
    bool write(QImage& target, const QTransform& device, QPointF at, const QGlyphRun& run, const QPen& pen,
        QColor back, const QRect& deviceClip, const QRectF& clip);

private:
    // A glyph of a picture and where it stands, in the painter's coordinates.
    struct Placed {
        quint32 glyph = 0;
        QPointF at;
        bool operator==(const Placed&) const = default;
        friend size_t qHash(const Placed& placed, size_t seed = 0)
        {
            return qHashMulti(seed, placed.glyph, placed.at.x(), placed.at.y());
        }
    };
    struct Picture {
        QImage image; // device pixels, the ratio the painter's scale
        bool usable = false; // no ink of its glyphs lies outside it
        bool made = false; // false: seen once, drawn directly
    };

    // What paint() and write() copy, or draw where a glyph has no picture yet.
    struct Copies {
        QVarLengthArray<std::pair<QImage, QPoint>, 16> images; // and their corners
        QList<quint32> directGlyphs;
        QList<QPointF> directPositions;
    };

    // Device transforms under which pictures are copied: a whole power of
    // two, whole device pixels of offset.
    static bool usableDevice(const QTransform& device);
    // The run's glyphs, through m_device, that meet `shown` (device
    // pixels): false where they cannot be painted from pictures.
    bool gather(const QGlyphRun& run, QPointF at, const QRect& shown, Copies& copies);
    QRectF bounds(quint32 glyph);
    // Valid until the next picture is made.
    const Picture& picture(const QList<Placed>& key, const QRect& box);
    bool outlined() const;
    // The image the painter paints, where pictures may be copied into it
    // rather than drawn, and the device pixels they may reach there.
    QImage* writable(const QPainter& painter, QRect& clip) const;
    static void copyRows(QImage& target, const QImage& picture, QPoint corner, const QRect& clip);

    // What every picture was painted with; a change starts afresh.
    QRawFont m_font;
    QPen m_pen;
    int m_hints = 0;
    QColor m_back;
    QTransform m_device;
    QImage::Format m_format = QImage::Format_Invalid;
    QHash<QList<Placed>, Picture> m_pictures;
    QHash<quint32, QRectF> m_bounds;
};

}
