#pragma once

#include "color.h"
#include "control.h"
#include "font.h"
#include "glyphs.h"
#include "graphic.h"

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <optional>

namespace forms {

enum class Alignment { Left = 0, Right = 1, Center = 2 };

struct LabelDesign {
    QString caption {};
    TwipsRect place { 0, 0, 1215, 255 };
    bool autoSize = false;
    Alignment alignment = Alignment::Left;
    Font font {};
    bool visible = true;
    bool transparent = false; // BackStyle 0; otherwise filled with the container's colour
    BgrColor foreColor = colors::black;
};

// A text that the user cannot edit; a graphical control (under the lines),
// painted by its container. With AutoSize its Width and Height follow the
// caption on one line. Mouse presses on a label are the label's (onMouseDown,
// onClick) and never reach the form. A caption that changes only in some
// characters (a readout) is repainted only where their glyphs are.
class Label : public Control, public Graphic {
public:
    Label(Container& container, const LabelDesign& design = {});
    ~Label() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment);
    void setFont(const Font& font);
    // The font the caption is shown in.
    const QFont& shownFont() const
    {
        chooseFace();
        return m_shownFont;
    }
    // Where the caption's glyphs reach, in the surface's pixels; what lies
    // outside the label's place is cut off.
    QRectF inkRect() const;

    std::function<void()> onClick;
    std::function<void(int button, int shift, float x, float y)> onMouseDown;

    QRect area() const override;
    void paint(QPainter& painter, const QRect& clip) const override;
    bool takesPress(QPoint at) const override;
    void pressed(QMouseEvent& event) override;
    void released(QMouseEvent& event) override;
    bool covers(const QRect& rect) const override;
    bool writeCovering(QImage& target, const QTransform& device, const QRect& clip) const override;
    Kind kind() const override { return Kind::Text; }
    QString accessibleName() const override { return m_caption; }

protected:
    void graphicChanged() override;

private:
    // The glyphs of a caption on one line, where they are painted.
    struct Glyphs {
        QGlyphRun run; // shared with the label's, not copied
        QPointF shift; // from the run's positions to where they are painted
    };

    void fitToCaption();
    // Chooses the face a fit asked for while the label could not be seen.
    void chooseFace() const;
    void layOut() const;
    void relayOut();
    qreal offsetOf(qreal naturalWidth) const;
    Glyphs glyphs() const;
    std::optional<QRect> changedArea(const Glyphs& before, const Glyphs& after) const;
    QFont resolved(const QFont& font) const;

    QString m_caption;
    bool m_autoSize = false;
    Alignment m_alignment = Alignment::Left;
    Font m_font;
    mutable QFont m_shownFont;
    // A face to choose for a caption set where it cannot be seen, in the
    // room the label had then: chosen when it is first laid out or asked for.
    mutable bool m_facePending = false;
    QSize m_faceRoom;
    bool m_transparent = false;
    BgrColor m_foreColor = colors::black;
    mutable QTextLayout m_layout;
    mutable QGlyphRun m_run; // the one run of a one-line caption
    mutable qreal m_runWidth = 0; // its natural width
    mutable bool m_composed = false; // set from pairs, not laid out
    mutable GlyphComposer m_composer;
    mutable GlyphCells m_cells; // of an opaque label's one-run caption
    mutable bool m_laidOut = false;
    mutable QSize m_textSize;
};

}
