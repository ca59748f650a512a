#include "frame.h"

#include <QGroupBox>
#include <QMouseEvent>

namespace forms {

namespace {

    // Presses on the frame stay with it instead of reaching the form below.
    class FrameWidget : public QGroupBox {
    protected:
        void mousePressEvent(QMouseEvent* event) override { event->accept(); }
        void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    };

    QGroupBox& box(const Control& control) { return static_cast<QGroupBox&>(control.widget()); }

}

Frame::Frame(Container& container, const FrameDesign& design)
    : Control(container, new FrameWidget, Stacking::Windowed, design.place)
{
    QGroupBox& group = box(*this);
    group.setTitle(design.caption);
    group.setFont(toQFont(design.font));
    group.setAutoFillBackground(true);
    attachSurface(group, Scale { ScaleMode::Twips }, container.backColor());
    setVisible(design.visible);
}

Frame::~Frame() = default;

QString Frame::caption() const { return box(*this).title(); }
void Frame::setCaption(const QString& caption) { box(*this).setTitle(caption); }

}
