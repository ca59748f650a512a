#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QSize>
#include <QString>

#include <optional>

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
    // The natural width of one character alone; empty when unusable.
    std::optional<qreal> alone(QChar c) const;

    QFont m_font;
    mutable QHash<quint32, Pair> m_pairs;
    mutable QHash<char16_t, std::optional<qreal>> m_alone;
    mutable QRawFont m_raw;
    mutable std::optional<QSize> m_lineBox; // of a line in this font, by its height
};

}
