#include "frame.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace forms {

namespace {

    // Presses on the frame stay with it instead of reaching the form below.
    class FrameWidget : public QGroupBox {
    public:
        // The caption's face and size, chosen to fit above the box.
        void fitCaption(const Font& font)
        {
            QStyleOptionGroupBox option;
            initStyleOption(&option);
            const QRect room
                = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
            setFont(captionFont(font, title(), QSizeF(room.width(), 0), this));
        }

    protected:
        // The style draws the box with its inside a shade darker than the
        // back colour, so the labels on it, filled with that colour, stood out
        // as lighter boxes. The caption is the style's; the box is one line
        // in a shade of the back colour around an inside of the back colour.
        void paintEvent(QPaintEvent*) override
        {
            QStylePainter painter(this);
            QStyleOptionGroupBox option;
            initStyleOption(&option);
            const QRect contents
                = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
            option.subControls &= ~QStyle::SC_GroupBoxFrame;
            painter.drawComplexControl(QStyle::CC_GroupBox, option);
            painter.setPen(palette().window().color().darker(111));
            painter.drawRect(QRect(QPoint(1, contents.top() - 1), QPoint(width() - 2, height() - 2)));
        }

        void mousePressEvent(QMouseEvent* event) override { event->accept(); }
        void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    };

    QGroupBox& box(const Control& control) { return static_cast<QGroupBox&>(control.widget()); }

}

Frame::Frame(Container& container, const FrameDesign& design)
    : Control(container, new FrameWidget, Stacking::Windowed, design.place)
    , m_font(design.font)
{
    QGroupBox& group = box(*this);
    group.setTitle(design.caption);
    static_cast<FrameWidget&>(group).fitCaption(m_font);
    group.setAutoFillBackground(true);
    attachSurface(group, Scale { ScaleMode::Twips }, container.backColor());
    setVisible(design.visible);
}

Frame::~Frame() = default;

QString Frame::caption() const { return box(*this).title(); }
void Frame::setCaption(const QString& caption)
{
    box(*this).setTitle(caption);
    static_cast<FrameWidget&>(box(*this)).fitCaption(m_font);
}

}
