/*
 * Keeps a caption laid out, fitted and painted, redoing as little as it can when something
 * changes. Setters mark the layout stale and damage the container; layOut() rebuilds it when a
 * size, a comparison or a painting next needs it, so const methods fill mutable caches. A layout
 * ends either as a single glyph run in m_run or, when that is empty, as the lines of m_layout, and
 * painting and measuring branch on this. The face of a fixed-size label may be left pending while
 * its surface is hidden, and is then settled by the first layout.
 */
#include "label.h"

#include "container.h"
#include "form.h"
#include "handler.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <QWidget>

#include <algorithm>

namespace forms {

// The font can be resolved among the initializers because that reads only the base, which is built
// before the members. The caption is fitted before the label joins the container's graphics, so an
// auto-sized one joins with its final size.
Label::Label(Container& container, const LabelDesign& design)
    : Control(container, design.place)
    , m_caption(design.caption)
    , m_autoSize(design.autoSize)
    , m_alignment(design.alignment)
    , m_font(design.font)
    , m_shownFont(resolved(toQFont(design.font)))
    , m_transparent(design.transparent)
    , m_foreColor(design.foreColor)
{
    setVisible(design.visible);
    fitToCaption();
    container.addGraphic(*this, Layer::Shapes);
}

// The container must outlive its labels, since each takes itself off here.
Label::~Label() { container().removeGraphic(*this); }

// Attributes the given font leaves unset are taken from the surface's font.
QFont Label::resolved(const QFont& font) const { return font.resolve(container().surface().font()); }

void Label::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    if (!m_laidOut) {
        // Not laid out since it last changed (a label not painted yet): what
        // may show of it is repainted whole, and nothing is laid out for a
        // caption that is never painted.
        m_caption = caption;
        container().damage(area());
        fitToCaption();
        container().graphicRenamed(*this);
        return;
    }
    // The old run shares its data, so it survives the new layout and can be compared with it. The
    // box is noted too, as nothing moves or resizes it before fitToCaption() below. From "12:34"
    // to "12:35", flush left, only the last digit's surroundings are damaged.
    const Glyphs before = glyphs();
    const QRect was = pixelRect();
    m_caption = caption;
    m_laidOut = false;
    const Glyphs after = glyphs();
    if (const std::optional<QRect> changed = changedArea(before, after))
        container().damage(visible() ? changed->translated(was.topLeft()) & was : QRect());
    else
        container().damage(area());
    fitToCaption();
    container().graphicRenamed(*this);
}

void Label::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    m_shownFont = resolved(toQFont(m_font));
    relayOut();
    fitToCaption();
}

// The layout stays valid: lines are set flush left and shifted by offsetOf() only when painted or
// measured.
void Label::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    container().damage(area());
}

void Label::setFont(const Font& font)
{
    m_font = font;
    m_shownFont = resolved(toQFont(font));
    relayOut();
    fitToCaption();
}

void Label::relayOut()
{
    m_laidOut = false;
    container().damage(area());
}

void Label::graphicChanged()
{
    // A wrapped caption breaks at the width.
    if (!m_autoSize)
        m_laidOut = false;
}

void Label::fitToCaption()
{
    if (!m_autoSize) {
        // The box keeps its size; where the designed face is missing, the
        // face and size that stand in for it are the ones the caption fits.
        // Measuring faces loads them: a label that cannot be seen (in a
        // hidden panel, in a window not shown yet) is measured when it is
        // first laid out, and repainted whole, as a change of face would be.
        m_faceRoom = pixelRect().size();
        if (!container().surface().isVisible()) {
            m_facePending = true;
            container().damage(area());
            return;
        }
        m_facePending = false;
        const QFont font = resolved(captionFont(m_font, m_caption, m_faceRoom, &container().surface()));
        // The same font keeps the layout and the narrow damage setCaption() may just have marked;
        // only another face costs a full repaint.
        if (font != m_shownFont) {
            m_shownFont = font;
            relayOut();
        }
        return;
    }
    // Cleared before layOut(), which would otherwise choose a face for a fixed box this label no
    // longer has.
    m_facePending = false;
    layOut();
    // Only the size follows the text; the top left corner stays where it is, whatever the
    // alignment.
    TwipsRect place = placeTwips();
    place.width = pixelsToTwips(m_textSize.width());
    place.height = pixelsToTwips(m_textSize.height());
    setPlaceTwips(place);
}

// Settles the face in the room noted by fitToCaption(), which has already damaged the label, so
// nothing is damaged here. A different face makes the layout stale.
void Label::chooseFace() const
{
    if (!m_facePending)
        return;
    m_facePending = false;
    const QFont font = resolved(captionFont(m_font, m_caption, m_faceRoom, &container().surface()));
    if (font != m_shownFont) {
        m_shownFont = font;
        m_laidOut = false;
    }
}

void Label::layOut() const
{
    constexpr qreal unlimited = 1e6;
    // Must come before the test of m_laidOut, which it may clear.
    chooseFace();
    if (m_laidOut)
        return;
    m_laidOut = true;
    const bool wrap = !m_autoSize;
    // A caption on one line is set from pairs of characters shaped once
    // where that sets it as shaping it whole would.
    m_composed = false;
    if (!wrap) {
        // The composer belongs to one font, so it is replaced only when the font changes and its
        // shaped pairs serve later captions.
        if (m_composer.font() != m_shownFont)
            m_composer = GlyphComposer(m_shownFont);
        if (std::optional<SetLine> set = m_composer.compose(m_caption)) {
            m_run = set->run;
            m_runWidth = set->width;
            m_textSize = set->size;
            m_composed = true;
            // Lines left from an earlier caption would be painted if the new run were empty, since
            // an empty run sends paint() to the layout.
            m_layout.clearLayout();
            return;
        }
    }
    m_layout.clearLayout();
    m_layout.setText(m_caption);
    m_layout.setFont(m_shownFont);
    QTextOption option(Qt::AlignLeft); // aligned when painted
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    const qreal leading = QFontMetricsF(m_shownFont).leading();
    qreal y = 0;
    qreal widest = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(wrap ? pixelRect().width() : unlimited);
        if (line.lineNumber() > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    m_layout.endLayout();
    // Rounded outwards to whole pixels, so that a width of 40.2 takes 41 and no glyph loses its
    // edge.
    m_textSize = QRectF(0, 0, widest, y).toAlignedRect().size();
    // One line of one run of glyphs is painted as that run, and compared
    // with the next caption, glyph by glyph.
    m_run = QGlyphRun();
    if (m_layout.lineCount() == 1) {
        const QList<QGlyphRun> runs = m_layout.lineAt(0).glyphRuns();
        // One line can still hold several runs, for instance where another font supplies some
        // characters; m_run then stays empty and the line is drawn from the layout.
        if (runs.size() == 1) {
            m_run = runs[0];
            m_runWidth = m_layout.lineAt(0).naturalTextWidth();
        }
    }
}

// A box 80 wide with a text of 60 gives 20 for right and 10 for centre. A text wider than the box
// gives a negative shift, so it overhangs on the left, or on both sides when centred.
qreal Label::offsetOf(qreal naturalWidth) const
{
    const qreal room = pixelRect().width() - naturalWidth;
    if (m_alignment == Alignment::Right)
        return room;
    if (m_alignment == Alignment::Center)
        return room / 2;
    return 0;
}

// An empty result stands for a caption that is not a single run; changedArea() then gives no
// answer and the whole label is repainted.
Label::Glyphs Label::glyphs() const
{
    layOut();
    if (m_run.isEmpty())
        return {};
    return { m_run, QPointF(offsetOf(m_runWidth), 0) };
}

// Compares glyph by glyph and returns the area, relative to the label's corner, of those that
// differ. No value means they cannot be paired: no glyphs, unequal counts or another font, whose
// indexes mean other shapes.
std::optional<QRect> Label::changedArea(const Glyphs& before, const Glyphs& after) const
{
    const QList<quint32> beforeIndexes = before.run.glyphIndexes();
    const QList<quint32> afterIndexes = after.run.glyphIndexes();
    if (beforeIndexes.isEmpty() || beforeIndexes.size() != afterIndexes.size())
        return std::nullopt;
    const QRawFont font = before.run.rawFont();
    if (font != after.run.rawFont())
        return std::nullopt;
    const QList<QPointF> beforePositions = before.run.positions();
    const QList<QPointF> afterPositions = after.run.positions();
    QRectF area;
    for (qsizetype i = 0; i < afterIndexes.size(); ++i) {
        const QPointF was = beforePositions[i] + before.shift;
        const QPointF is = afterPositions[i] + after.shift;
        // The shift counts as well: when a centred caption changes width, its unchanged characters
        // move and must be repainted too.
        if (beforeIndexes[i] == afterIndexes[i] && was == is)
            continue;
        // Both places are needed, the old one to erase and the new one to draw.
        area |= font.boundingRect(beforeIndexes[i]).translated(was);
        area |= font.boundingRect(afterIndexes[i]).translated(is);
    }
    // Glyphs are drawn on whole pixels: a pixel more on each side.
    return area.toAlignedRect().adjusted(-1, -1, 1, 1);
}

QRectF Label::inkRect() const
{
    layOut();
    QRectF ink;
    const auto add = [&](const QGlyphRun& run, qreal offset) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype g = 0; g < indexes.size(); ++g) {
            const QRectF glyph = font.boundingRect(indexes[g]);
            if (!glyph.isEmpty())
                ink |= glyph.translated(positions[g] + QPointF(offset, 0));
        }
    };
    if (!m_run.isEmpty()) {
        add(m_run, offsetOf(m_runWidth));
    } else {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            for (const QGlyphRun& run : line.glyphRuns())
                add(run, offsetOf(line.naturalTextWidth()));
        }
    }
    return ink.translated(pixelRect().topLeft());
}

QRect Label::area() const { return visible() ? pixelRect() : QRect(); }

// An opaque label fills its box in the back colour before its text.
bool Label::covers(const QRect& rect) const { return !m_transparent && area().contains(rect); }

bool Label::writeCovering(QImage& target, const QTransform& device, const QRect& clip) const
{
    if (!covers(clip))
        return false;
    layOut();
    if (m_run.isEmpty())
        return false;
    // As paint() would: the place filled, then the glyphs meeting the clip,
    // through the painter moved to the label's corner.
    const QRect place = pixelRect();
    // Qt applies the left factor first: a label at (10, 5) under a device scale of 2 has its
    // corner at (20, 10).
    const QTransform moved = QTransform::fromTranslate(place.x(), place.y()) * device;
    // The clip in the label's own pixels, two wider on each side: for a label at x 10, a clip from
    // 30 to 40 becomes 18 to 32.
    const QRectF within = QRectF(clip.translated(-place.topLeft())).adjusted(-2, -2, 2, 2);
    return m_cells.write(target, moved, QPointF(offsetOf(m_runWidth), 0), m_run, QPen(toQColor(m_foreColor)),
        toQColor(container().backColor()), device.mapRect(clip), within);
}

void Label::paint(QPainter& painter, const QRect& clip) const
{
    const QRect place = pixelRect();
    painter.save();
    painter.setClipRect(clip & place);
    if (!m_transparent)
        painter.fillRect(place, toQColor(container().backColor()));
    layOut();
    // Moved only after the fill, whose rectangle is in the surface's pixels; glyphs and lines
    // below count from the label's corner.
    painter.translate(place.topLeft());
    painter.setPen(toQColor(m_foreColor));
    if (!m_run.isEmpty()) {
        const QPointF at(offsetOf(m_runWidth), 0);
        // Only the glyphs that meet the damage: a readout's changed digits.
        const QRectF within = QRectF(clip.translated(-place.topLeft())).adjusted(-2, -2, 2, 2);
        // Needs an opaque label, as the cells are given the back colour. Where it declines, the
        // glyphs are drawn the ordinary way below.
        if (!m_transparent && m_cells.paint(painter, at, m_run, toQColor(container().backColor()), within)) {
            painter.restore();
            return;
        }
        const QRawFont font = m_run.rawFont();
        const QList<quint32> indexes = m_run.glyphIndexes();
        const QList<QPointF> positions = m_run.positions();
        QList<quint32> someIndexes;
        QList<QPointF> somePositions;
        for (qsizetype g = 0; g < indexes.size(); ++g) {
            if (font.boundingRect(indexes[g]).translated(positions[g] + at).intersects(within)) {
                someIndexes.push_back(indexes[g]);
                // Kept without the shift, which drawGlyphRun() adds itself.
                somePositions.push_back(positions[g]);
            }
        }
        if (someIndexes.size() == indexes.size()) {
            painter.drawGlyphRun(at, m_run);
        } else if (!someIndexes.isEmpty()) {
            QGlyphRun some;
            some.setRawFont(font);
            some.setGlyphIndexes(someIndexes);
            some.setPositions(somePositions);
            painter.drawGlyphRun(at, some);
        }
    } else {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            line.draw(&painter, QPointF(offsetOf(line.naturalTextWidth()), 0));
        }
    }
    painter.restore();
}

bool Label::takesPress(QPoint at) const { return visible() && enabled() && pixelRect().contains(at); }

void Label::pressed(QMouseEvent& event)
{
    // Accepted even without a handler, so that Qt does not pass the press on to a parent widget.
    event.accept();
    if (!onMouseDown)
        return;
    const Scale scale = container().scale();
    const int button = event.button() == Qt::LeftButton ? LeftButton
        : event.button() == Qt::RightButton             ? RightButton
        : event.button() == Qt::MiddleButton            ? MiddleButton
                                                        : 0;
    // Handlers get the position from the label's corner, in the container's scale rather than in
    // pixels.
    const QPointF at = event.position() - QPointF(pixelRect().topLeft());
    const float x = static_cast<float>(scale.fromPixels(at.x()));
    const float y = static_cast<float>(scale.fromPixels(at.y()));
    runHandler("MouseDown", [&] { onMouseDown(button, 0, x, y); });
}

void Label::released(QMouseEvent& event)
{
    event.accept();
    // A press dragged off the label and let go outside it is no click.
    if (event.button() == Qt::LeftButton && pixelRect().contains(event.position().toPoint()) && onClick)
        runHandler("Click", onClick);
}

}
