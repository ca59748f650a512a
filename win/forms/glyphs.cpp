#include "glyphs.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace forms {

GlyphComposer::GlyphComposer(const QFont& font)
    : m_font(font)
{
}

std::optional<SetLine> GlyphComposer::shape(const QFont& font, const QString& text)
{
    constexpr qreal unlimited = 1e6;
    QTextLayout layout(text, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return std::nullopt;
    }
    line.setLineWidth(unlimited);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1)
        return std::nullopt;
    return SetLine { runs[0], line.naturalTextWidth(),
        QRectF(0, 0, line.naturalTextWidth(), line.height()).toAlignedRect().size() };
}

const GlyphComposer::Pair& GlyphComposer::pair(QChar a, QChar b) const
{
    const quint32 key = (quint32(a.unicode()) << 16) | b.unicode();
    auto found = m_pairs.find(key);
    if (found != m_pairs.end())
        return *found;
    Pair made;
    const std::optional<SetLine> set = shape(m_font, QString(a) + b);
    if (set && set->run.glyphIndexes().size() == 2) {
        const QList<QPointF> at = set->run.positions();
        made = { set->run.glyphIndexes()[0], set->run.glyphIndexes()[1], at[1].x() - at[0].x(), at[0].y(),
            at[0].x() == 0 && at[1].y() == at[0].y() };
        if (m_raw.isValid() == false)
            m_raw = set->run.rawFont();
        if (!m_lineBox)
            m_lineBox = set->size;
    }
    return *m_pairs.insert(key, made);
}

std::optional<qreal> GlyphComposer::alone(QChar c) const
{
    auto found = m_alone.find(c.unicode());
    if (found != m_alone.end())
        return *found;
    std::optional<qreal> width;
    if (!c.isSpace()) {
        const std::optional<SetLine> set = shape(m_font, QString(c));
        if (set && set->run.glyphIndexes().size() == 1)
            width = set->width;
    }
    return *m_alone.insert(c.unicode(), width);
}

std::optional<SetLine> GlyphComposer::compose(const QString& text) const
{
    if (text.size() < 2 || text.back().isSpace())
        return std::nullopt;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    qreal baseline = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        // Only characters that set one glyph each, of their own.
        if (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing || c.unicode() > 0x2FF)
            return std::nullopt;
        const Pair& p = pair(c, text[i + 1]);
        if (!p.usable || (i > 0 && (p.first != glyphs.back() || p.baseline != baseline)))
            return std::nullopt;
        if (i == 0)
            glyphs.push_back(p.first);
        baseline = p.baseline;
        positions.push_back(QPointF(x, baseline));
        glyphs.push_back(p.second);
        x += p.step;
    }
    if (text.back().isSurrogate() || text.back().unicode() > 0x2FF)
        return std::nullopt;
    positions.push_back(QPointF(x, baseline));
    const std::optional<qreal> last = alone(text.back());
    if (!last || !m_lineBox)
        return std::nullopt;
    SetLine set;
    set.run.setRawFont(m_raw);
    set.run.setGlyphIndexes(glyphs);
    set.run.setPositions(positions);
    set.width = x + *last;
    set.size = QSize(static_cast<int>(std::ceil(set.width)), m_lineBox->height());
    return set;
}

}
