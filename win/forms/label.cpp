#include "label.h"

#include "container.h"
#include "form.h"
#include "handler.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace forms {

namespace {

    Qt::Alignment qtAlignment(Alignment alignment)
    {
        switch (alignment) {
        case Alignment::Right:
            return Qt::AlignRight | Qt::AlignTop;
        case Alignment::Center:
            return Qt::AlignHCenter | Qt::AlignTop;
        case Alignment::Left:
            break;
        }
        return Qt::AlignLeft | Qt::AlignTop;
    }

    // Paints the caption from one layout of its text, which also gives its
    // size, and keeps mouse presses for the label, so they never reach the
    // form below. A caption that changes only in some characters (a readout)
    // is repainted only where their glyphs are.
    class LabelWidget : public QWidget {
    public:
        explicit LabelWidget(Label& label)
            : m_label(label)
        {
        }

        QString text() const { return m_text; }

        void setText(const QString& text)
        {
            if (text == m_text)
                return;
            const Glyphs before = glyphs();
            m_text = text;
            m_laidOut = false;
            const Glyphs after = glyphs();
            const std::optional<QRect> changed = changedArea(before, after);
            if (changed)
                update(*changed);
            else
                update();
        }

        Qt::Alignment alignment() const { return m_alignment; }
        void setAlignment(Qt::Alignment alignment)
        {
            m_alignment = alignment;
            update();
        }

        void setWordWrap(bool wrap)
        {
            m_wrap = wrap;
            m_laidOut = false;
            update();
        }

        // The caption's size on one line (or wrapped at the present width).
        QSize textSize()
        {
            layOut();
            return m_textSize;
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            layOut();
            QStyleOption option;
            option.initFrom(this);
            QPainter painter(this);
            painter.setPen(option.palette.color(QPalette::WindowText));
            if (!m_run.isEmpty()) {
                painter.drawGlyphRun(QPointF(offsetOf(m_layout.lineAt(0)), 0), m_run);
                return;
            }
            for (int i = 0; i < m_layout.lineCount(); ++i) {
                const QTextLine line = m_layout.lineAt(i);
                line.draw(&painter, QPointF(offsetOf(line), 0));
            }
        }

        void changeEvent(QEvent* event) override
        {
            if (event->type() == QEvent::FontChange) {
                m_laidOut = false;
                update();
            }
            QWidget::changeEvent(event);
        }

        void resizeEvent(QResizeEvent* event) override
        {
            if (m_wrap)
                m_laidOut = false;
            QWidget::resizeEvent(event);
        }

        void mousePressEvent(QMouseEvent* event) override
        {
            event->accept();
            if (m_label.onMouseDown) {
                const Scale scale = m_label.container().scale();
                int button = event->button() == Qt::LeftButton ? LeftButton
                    : event->button() == Qt::RightButton       ? RightButton
                    : event->button() == Qt::MiddleButton      ? MiddleButton
                                                               : 0;
                const float x = static_cast<float>(scale.fromPixels(event->position().x()));
                const float y = static_cast<float>(scale.fromPixels(event->position().y()));
                runHandler("MouseDown", [&] { m_label.onMouseDown(button, 0, x, y); });
            }
        }
        void mouseReleaseEvent(QMouseEvent* event) override
        {
            event->accept();
            if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
                && m_label.onClick)
                runHandler("Click", m_label.onClick);
        }

    private:
        // The glyphs of a caption on one line, where they are painted.
        struct Glyphs {
            QRawFont font;
            QList<quint32> indexes;
            QList<QPointF> positions;
        };

        void layOut()
        {
            constexpr qreal unlimited = 1e6;
            if (m_laidOut)
                return;
            m_laidOut = true;
            m_layout.clearLayout();
            m_layout.setText(m_text);
            m_layout.setFont(font());
            QTextOption option(Qt::AlignLeft); // aligned when painted
            option.setWrapMode(m_wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
            m_layout.setTextOption(option);
            const qreal leading = QFontMetricsF(font()).leading();
            qreal y = 0;
            qreal widest = 0;
            m_layout.beginLayout();
            for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
                line.setLineWidth(m_wrap ? width() : unlimited);
                if (line.lineNumber() > 0)
                    y += leading;
                line.setPosition(QPointF(0, y));
                y += line.height();
                widest = std::max(widest, line.naturalTextWidth());
            }
            m_layout.endLayout();
            m_textSize = QRectF(0, 0, widest, y).toAlignedRect().size();
            // One line of one run of glyphs is painted, and compared with
            // the next caption, glyph by glyph.
            m_run = QGlyphRun();
            if (!m_wrap && m_layout.lineCount() == 1) {
                const QList<QGlyphRun> runs = m_layout.lineAt(0).glyphRuns();
                if (runs.size() == 1)
                    m_run = runs[0];
            }
        }

        qreal offsetOf(const QTextLine& line) const
        {
            const qreal room = width() - line.naturalTextWidth();
            if (m_alignment & Qt::AlignRight)
                return room;
            if (m_alignment & Qt::AlignHCenter)
                return room / 2;
            return 0;
        }

        // Empty unless the caption is one line of one run of glyphs.
        Glyphs glyphs()
        {
            layOut();
            if (m_run.isEmpty())
                return {};
            const QPointF shift(offsetOf(m_layout.lineAt(0)), 0);
            QList<QPointF> positions = m_run.positions();
            for (QPointF& position : positions)
                position += shift;
            return { m_run.rawFont(), m_run.glyphIndexes(), std::move(positions) };
        }

        // Where the glyphs that differ are drawn, before and after; nothing
        // when the two cannot be compared glyph by glyph.
        std::optional<QRect> changedArea(const Glyphs& before, const Glyphs& after) const
        {
            if (before.indexes.isEmpty() || before.indexes.size() != after.indexes.size()
                || before.font != after.font)
                return std::nullopt;
            QRectF area;
            for (qsizetype i = 0; i < after.indexes.size(); ++i) {
                if (before.indexes[i] == after.indexes[i] && before.positions[i] == after.positions[i])
                    continue;
                area |= before.font.boundingRect(before.indexes[i]).translated(before.positions[i]);
                area |= after.font.boundingRect(after.indexes[i]).translated(after.positions[i]);
            }
            // Glyphs are drawn on whole pixels: a pixel more on each side.
            return area.toAlignedRect().adjusted(-1, -1, 1, 1);
        }

        Label& m_label;
        QString m_text;
        Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
        bool m_wrap = false;
        QTextLayout m_layout;
        QGlyphRun m_run; // the one run of a one-line caption
        bool m_laidOut = false;
        QSize m_textSize;
    };

}

Label::Label(Container& container, const LabelDesign& design)
    : Control(container, new LabelWidget(*this), Stacking::Graphical, design.place)
    , m_autoSize(design.autoSize)
    , m_alignment(design.alignment)
    , m_font(design.font)
{
    auto& label = static_cast<LabelWidget&>(widget());
    label.setWordWrap(!design.autoSize);
    label.setFont(toQFont(design.font));
    label.setAlignment(qtAlignment(design.alignment));
    label.setAutoFillBackground(!design.transparent);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, toQColor(design.foreColor));
    label.setPalette(palette);
    label.setText(design.caption);
    setVisible(design.visible);
    fitToCaption();
}

Label::~Label() = default;

QString Label::caption() const { return static_cast<const LabelWidget&>(widget()).text(); }

void Label::setCaption(const QString& caption)
{
    auto& label = static_cast<LabelWidget&>(widget());
    if (label.text() == caption)
        return;
    label.setText(caption);
    fitToCaption();
}

void Label::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    static_cast<LabelWidget&>(widget()).setWordWrap(!autoSize);
    widget().setFont(toQFont(m_font));
    fitToCaption();
}

void Label::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    static_cast<LabelWidget&>(widget()).setAlignment(qtAlignment(alignment));
}

void Label::setFont(const Font& font)
{
    m_font = font;
    widget().setFont(toQFont(font));
    fitToCaption();
}

void Label::fitToCaption()
{
    auto& label = static_cast<LabelWidget&>(widget());
    if (!m_autoSize) {
        // The box keeps its size; where the designed face is missing, the
        // face and size that stand in for it are the ones the caption fits.
        label.setFont(captionFont(m_font, label.text(), label.size(), &label));
        return;
    }
    const QSize size = label.textSize();
    TwipsRect place = placeTwips();
    place.width = pixelsToTwips(size.width());
    place.height = pixelsToTwips(size.height());
    setPlaceTwips(place);
}

}
