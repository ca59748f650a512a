#include "frame.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace forms {

namespace {

    constexpr int captionIndent = 8; // pixels from the left edge

    // Drawn as the forms' frames are: an etched box with its caption on the
    // top line, its inside the back colour.
    // (The style's group box tints its inside a shade darker, so the labels
    // on it, filled with the back colour, stood out as lighter boxes; and it
    // puts the box below the caption, where the design's first row of
    // controls already lies.) Presses on the frame stay with it instead of
    // reaching the form below.
    class FrameWidget : public QGroupBox {
    public:
        explicit FrameWidget(Frame& frame)
            : m_frame(frame)
        {
        }

        // The caption's face and size, chosen to fit on the top line.
        void fitCaption(const Font& font)
        {
            setFont(captionFont(font, title(), QSizeF(width() - 2 * captionIndent, 0), this));
        }

    protected:
        void showEvent(QShowEvent* event) override
        {
            // Before its first paint, its controls' widgets.
            m_frame.buildWidgets();
            QGroupBox::showEvent(event);
        }

        void paintEvent(QPaintEvent* event) override
        {
            QPainter painter(this);
            m_frame.paintSurface(painter, event->region(), [&](QPainter& on, const QRect&) { paintBox(on); });
        }

        void mousePressEvent(QMouseEvent* event) override
        {
            m_frame.pressGraphic(*event);
            event->accept();
        }
        void mouseReleaseEvent(QMouseEvent* event) override
        {
            m_frame.releaseGraphic(*event);
            event->accept();
        }

    private:
        void paintBox(QPainter& painter)
        {
            painter.fillRect(rect(), palette().window());
            const QFontMetrics metrics(font(), this);
            const int top = title().isEmpty() ? 0 : metrics.height() / 2;
            qDrawShadeRect(
                &painter, QRect(QPoint(0, top), QPoint(width() - 1, height() - 1)), palette(), true, 1);
            if (title().isEmpty())
                return;
            const QRect caption(captionIndent, 0, metrics.horizontalAdvance(title()), metrics.height());
            painter.fillRect(caption.adjusted(-2, 0, 2, 0), palette().window());
            style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                palette(), isEnabled(), title(), QPalette::WindowText);
        }

        Frame& m_frame;
    };

    QGroupBox& box(const Control& control) { return static_cast<QGroupBox&>(control.widget()); }

}

Frame::Frame(Container& container, const FrameDesign& design)
    : Control(container, new FrameWidget(*this), Stacking::Windowed, design.place)
    , m_font(design.font)
{
    QGroupBox& group = box(*this);
    group.setTitle(design.caption);
    static_cast<FrameWidget&>(group).fitCaption(m_font);
    // It paints every pixel itself: its face, box and caption, then the
    // graphical controls on it.
    group.setAttribute(Qt::WA_OpaquePaintEvent);
    attachSurface(group, Scale { ScaleMode::Twips }, container.backColor());
    setVisible(design.visible);
}

Frame::~Frame() = default;

void Frame::widgetsBuilt() { Control::container().widgetsBuilt(); }

QString Frame::caption() const { return box(*this).title(); }
void Frame::setCaption(const QString& caption)
{
    box(*this).setTitle(caption);
    static_cast<FrameWidget&>(box(*this)).fitCaption(m_font);
}

}
