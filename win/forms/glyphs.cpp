#include "glyphs.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace forms {

namespace {

    // Only characters that set one glyph each, of their own.
    bool composable(QChar c)
    {
        return !c.isSurrogate() && c.category() != QChar::Mark_NonSpacing && c.unicode() <= 0x2FF;
    }

    quint32 pairKey(QChar a, QChar b) { return (quint32(a.unicode()) << 16) | b.unicode(); }

    // A line in which every ordered pair of the characters stands once (a
    // de Bruijn sequence of order two).
    QString everyPair(const QString& characters)
    {
        const qsizetype k = characters.size();
        QString line;
        line.reserve(k * k + 1);
        for (qsizetype i = 0; i < k; ++i) {
            line += characters[i];
            for (qsizetype j = i + 1; j < k; ++j) {
                line += characters[i];
                line += characters[j];
            }
        }
        if (k > 0)
            line += characters[0];
        return line;
    }

}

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
    const quint32 key = pairKey(a, b);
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

void GlyphComposer::learnPairs(const QString& text) const
{
    QString characters;
    const auto add = [&](QChar c) {
        if (!characters.contains(c))
            characters += c;
    };
    for (const QChar c : text) {
        if (!composable(c))
            return;
        add(c);
        if (c.isDigit() && c.unicode() < 0x80) {
            for (char16_t digit = u'0'; digit <= u'9'; ++digit)
                add(QChar(digit));
        }
    }
    // Too many characters make a long line for little.
    if (characters.size() < 2 || characters.size() > 24)
        return;
    const QString line = everyPair(characters);
    const std::optional<SetLine> set = shape(m_font, line);
    if (!set || set->run.glyphIndexes().size() != line.size())
        return; // not one glyph a character: left to pairs shaped alone
    const QList<quint32> glyphs = set->run.glyphIndexes();
    const QList<QPointF> at = set->run.positions();
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const quint32 key = pairKey(line[i], line[i + 1]);
        if (m_pairs.contains(key))
            continue;
        m_pairs.insert(key,
            { glyphs[i], glyphs[i + 1], at[i + 1].x() - at[i].x(), at[i].y(), at[i + 1].y() == at[i].y() });
    }
    if (!m_raw.isValid())
        m_raw = set->run.rawFont();
    if (!m_lineBox)
        m_lineBox = set->size;
}

std::optional<SetLine> GlyphComposer::compose(const QString& text) const
{
    if (text.size() < 2 || text.back().isSpace())
        return std::nullopt;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!m_pairs.contains(pairKey(text[i], text[i + 1]))) {
            learnPairs(text);
            break;
        }
    }
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    qreal baseline = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (!composable(c))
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
    if (!composable(text.back()))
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

namespace {

    // Device pixels of room around a picture where stray ink is looked for.
    constexpr int margin = 4;
    // Pictures kept at most; past that they are made afresh.
    constexpr qsizetype kept = 128;

    // Glyph positions come on Qt's grid of 1/64 pixel; off it Qt rounds
    // them its own way, which a picture would not follow.
    bool onGrid(qreal value) { return std::abs(value) < (1 << 20) && value * 64 == std::floor(value * 64); }

    bool wholePixel(qreal value) { return std::abs(value) < (1 << 20) && value == std::floor(value); }

}

bool GlyphCells::paint(QPainter& painter, QPointF at, const QGlyphRun& run, QColor back, const QRectF& clip)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image || back.alpha() != 255
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return false;
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform device = painter.deviceTransform();
    if (!usableDevice(device))
        return false;
    const QRawFont font = run.rawFont();
    const int hints = static_cast<int>(painter.renderHints());
    if (font != m_font || painter.pen() != m_pen || hints != m_hints || back != m_back || device != m_device
        || format != m_format || m_pictures.size() > kept) {
        m_pictures.clear();
        m_bounds.clear();
        m_font = font;
        m_pen = painter.pen();
        m_hints = hints;
        m_back = back;
        m_device = device;
        m_format = format;
    }
    Copies copies;
    if (!gather(run, at, device.mapRect(clip).toAlignedRect(), copies))
        return false;
    QRect writeClip;
    QImage* pixels = copies.images.isEmpty() ? nullptr : writable(painter, writeClip);
    const qreal scale = device.m11();
    for (const auto& [image, corner] : copies.images) {
        if (pixels)
            copyRows(*pixels, image, corner, writeClip);
        else
            painter.drawImage(
                QPointF((corner.x() - device.dx()) / scale, (corner.y() - device.dy()) / scale), image);
    }
    if (!copies.directGlyphs.isEmpty()) {
        QGlyphRun direct;
        direct.setRawFont(m_font);
        direct.setGlyphIndexes(copies.directGlyphs);
        direct.setPositions(copies.directPositions);
        painter.drawGlyphRun(QPointF(0, 0), direct);
    }
    return true;
}

bool GlyphCells::write(QImage& target, const QTransform& device, QPointF at, const QGlyphRun& run,
    const QPen& pen, QColor back, const QRect& deviceClip, const QRectF& clip)
{
    // Only with the pictures already made for these very glyphs, this pen,
    // background and device, and for the surface's painter, whose render
    // hints are the same at each begin.
    if (m_pictures.isEmpty() || target.format() != m_format || !target.isDetached() || device != m_device
        || pen != m_pen || back != m_back || run.rawFont() != m_font)
        return false;
    Copies copies;
    if (!gather(run, at, device.mapRect(clip).toAlignedRect(), copies) || !copies.directGlyphs.isEmpty())
        return false;
    const QRect fill = deviceClip & target.rect();
    if (fill.isEmpty())
        return true;
    // As the painter fills an opaque colour over whole device pixels: one
    // row, then copies of it.
    const qsizetype stride = target.bytesPerLine();
    uchar* first = target.bits() + fill.top() * stride + fill.left() * 4;
    std::fill_n(reinterpret_cast<QRgb*>(first), fill.width(), back.rgba());
    const auto rowBytes = static_cast<std::size_t>(fill.width()) * 4;
    for (uchar* row = first + stride; row <= first + (fill.height() - 1) * stride; row += stride)
        std::memcpy(row, first, rowBytes);
    for (const auto& [image, corner] : copies.images)
        copyRows(target, image, corner, fill);
    return true;
}

bool GlyphCells::usableDevice(const QTransform& device)
{
    const qreal scale = device.m11();
    return device.type() <= QTransform::TxScale && device.m22() == scale
        && (scale == 1 || scale == 2 || scale == 4) && wholePixel(device.dx()) && wholePixel(device.dy());
}

bool GlyphCells::gather(const QGlyphRun& run, QPointF at, const QRect& shown, Copies& copies)
{
    const QTransform& device = m_device;
    const qreal scale = device.m11();
    // Where each glyph may reach, in device pixels: its bounds (see
    // bounds()), whole pixels, and one more all round.
    struct Glyph {
        qsizetype index;
        QPointF origin;
        QRect reach;
    };
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QVarLengthArray<Glyph, 16> placed;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QPointF logical = positions[i] + at;
        if (!onGrid(logical.x()) || !onGrid(logical.y()))
            return false;
        const QPointF origin = device.map(logical);
        const QRectF box = bounds(glyphs[i]);
        // A glyph without an outline (a space) reaches nothing; the ink it
        // may have all the same is looked for when its picture is made.
        const QRect reach = box.isEmpty() ? QRect(origin.toPoint(), QSize(0, 0))
                                          : QRectF(origin.x() + box.x() * scale, origin.y() + box.y() * scale,
                                              box.width() * scale, box.height() * scale)
                                                .toAlignedRect()
                                                .adjusted(-1, -1, 1, 1);
        placed.push_back({ i, origin, reach });
    }
    // Left to right, those that reach nothing last, each alone.
    std::sort(placed.begin(), placed.end(), [](const Glyph& a, const Glyph& b) {
        if (a.reach.isEmpty() != b.reach.isEmpty())
            return b.reach.isEmpty();
        return a.reach.left() < b.reach.left();
    });
    // Glyphs that reach into each other are painted together: where two
    // outlines share a pixel, its coverage is theirs together.
    struct Group {
        qsizetype first;
        qsizetype end;
        QRect box;
    };
    QVarLengthArray<Group, 16> groups;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        if (!groups.isEmpty() && groups.back().box.intersects(placed[i].reach)) {
            groups.back().end = i + 1;
            groups.back().box |= placed[i].reach;
        } else {
            groups.push_back({ i, i + 1, placed[i].reach });
        }
    }
    // Their boxes begin left to right, those that reach nothing last (and
    // meet nothing): past the first that begins right of a box, none of the
    // later ones meets it.
    for (qsizetype g = 0; g < groups.size(); ++g) {
        for (qsizetype h = g + 1; h < groups.size(); ++h) {
            const QRect& later = groups[h].box;
            if (later.isEmpty() || later.left() > groups[g].box.right())
                break;
            if (groups[g].box.intersects(later))
                return false;
        }
    }

    for (const Group& group : groups) {
        // One that reaches nothing is looked at all the same: for ink.
        if (!group.box.isEmpty() && !group.box.intersects(shown))
            continue;
        QList<Placed> key;
        key.reserve(group.end - group.first);
        for (qsizetype i = group.first; i < group.end; ++i)
            key.push_back({ glyphs[placed[i].index], positions[placed[i].index] + at });
        const Picture& made = picture(key, group.box);
        if (!made.made) {
            // Seen for the first time: drawn directly.
            for (const Placed& one : key) {
                copies.directGlyphs.push_back(one.glyph);
                copies.directPositions.push_back(one.at);
            }
            continue;
        }
        if (!made.usable)
            return false;
        // A copy of the image (shared, not its pixels): making a picture
        // may move those already kept.
        if (!made.image.isNull())
            copies.images.push_back(
                { made.image, QPoint(std::max(group.box.left(), 0), std::max(group.box.top(), 0)) });
    }
    return true;
}

QImage* GlyphCells::writable(const QPainter& painter, QRect& clip) const
{
    // The pictures are opaque, in the device's format and placed on whole
    // device pixels: drawing one only copies its pixels, as far as the clip
    // lets it. They are copied so where the clip is one rectangle on whole
    // device pixels (Qt's rounding of other edges is left to Qt).
    QPaintEngine* engine = painter.paintEngine();
    auto* target = static_cast<QImage*>(engine->paintDevice());
    if (target->format() != m_format || !target->isDetached())
        return nullptr;
    clip = target->rect();
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1)
            return nullptr;
        clip &= system.boundingRect();
    }
    if (painter.hasClipping()) {
        if (painter.clipRegion().rectCount() > 1)
            return nullptr;
        const QRectF mapped = m_device.mapRect(painter.clipBoundingRect());
        const QRect whole = mapped.toAlignedRect();
        if (QRectF(whole) != mapped)
            return nullptr;
        clip &= whole;
    }
    return target;
}

void GlyphCells::copyRows(QImage& target, const QImage& picture, QPoint corner, const QRect& clip)
{
    const QRect rows = QRect(corner, picture.size()) & clip;
    if (rows.isEmpty())
        return;
    constexpr qsizetype bytes = 4;
    // Rows walked by their strides: scanLine() would check for sharing on each.
    uchar* to = target.bits() + rows.top() * target.bytesPerLine() + rows.left() * bytes;
    const uchar* from = picture.constBits() + (rows.top() - corner.y()) * picture.bytesPerLine()
        + (rows.left() - corner.x()) * bytes;
    const auto width = static_cast<std::size_t>(rows.width() * bytes);
    const qsizetype toStride = target.bytesPerLine();
    const qsizetype fromStride = picture.bytesPerLine();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        std::memcpy(to, from, width);
        to += toStride;
        from += fromStride;
    }
}

bool GlyphCells::outlined() const
{
    // Qt fills glyphs as outlines past 64 device pixels (by default) and
    // blends the smaller ones from its glyph cache.
    return m_font.pixelSize() * m_device.m11() > 48;
}

QRectF GlyphCells::bounds(quint32 glyph)
{
    if (auto found = m_bounds.constFind(glyph); found != m_bounds.cend())
        return *found;
    // Glyphs Qt takes from its glyph cache are blended one by one, and
    // where their ink reaches is seen when the picture is made: the font's
    // metrics do. Larger ones (past 64 device pixels by default) are filled
    // as outlines, all of a run's at once, so that one whose outline barely
    // touches a pixel still changes it beside another's: their outline's
    // own bounds, which cost a glyph outline each to find.
    return *m_bounds.insert(
        glyph, outlined() ? m_font.pathForGlyph(glyph).boundingRect() : m_font.boundingRect(glyph));
}

const GlyphCells::Picture& GlyphCells::picture(const QList<Placed>& key, const QRect& box)
{
    auto found = m_pictures.find(key);
    // A glyph Qt blends from its cache costs little to draw: pictured once
    // it is seen again (a readout's digit), not for a caption shown once.
    if (found == m_pictures.end() && !outlined())
        return *m_pictures.insert(key, Picture {});
    if (found != m_pictures.end() && found->made)
        return *found;
    Picture made;
    made.made = true;
    // The glyphs painted as the painter paints them, with its transform, in
    // a scratch image as large as the device up to the box and some room
    // round it; only the box and its room are filled and looked at.
    // What lies off the device (left of it or above) is never shown.
    const QRect device(0, 0, 1 << 20, 1 << 20);
    const QRect shown = box & device;
    const QRect room = box.adjusted(-margin, -margin, margin, margin) & device;
    constexpr qint64 largest = qint64(1) << 26; // bytes
    if (room.isEmpty() || qint64(room.right() + 1) * (room.bottom() + 1) * 4 > largest) {
        made.usable = room.isEmpty();
        return *m_pictures.insert(key, std::move(made));
    }
    QImage scratch(room.right() + 1, room.bottom() + 1, m_format);
    {
        QPainter painter(&scratch);
        painter.fillRect(room, m_back);
        painter.setClipRect(room);
        painter.setRenderHints(QPainter::RenderHints(m_hints));
        painter.setPen(m_pen);
        painter.setWorldTransform(m_device);
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (const Placed& placed : key) {
            indexes.push_back(placed.glyph);
            positions.push_back(placed.at);
        }
        QGlyphRun glyphs;
        glyphs.setRawFont(m_font);
        glyphs.setGlyphIndexes(indexes);
        glyphs.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    // Ink in the room around would mean the bounds were not the glyphs'.
    const QRgb blank = reinterpret_cast<const QRgb*>(scratch.constScanLine(room.top()))[room.left()];
    made.usable = true;
    for (int y = room.top(); y <= room.bottom() && made.usable; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        const bool across = y < shown.top() || y > shown.bottom();
        const auto stray = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                if (line[x] != blank)
                    return true;
            }
            return false;
        };
        made.usable = across
            ? !stray(room.left(), room.right() + 1)
            : !stray(room.left(), shown.left()) && !stray(shown.right() + 1, room.right() + 1);
    }
    if (made.usable && !shown.isEmpty()) {
        made.image = scratch.copy(shown);
        made.image.setDevicePixelRatio(m_device.m11());
    }
    return *m_pictures.insert(key, std::move(made));
}

}
