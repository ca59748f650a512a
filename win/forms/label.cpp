#include "label.h"

#include "container.h"
#include "form.h"
#include "handler.h"

#include <QLabel>
#include <QMouseEvent>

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

    // Keeps mouse presses for the label, so they never reach the form below.
    class LabelWidget : public QLabel {
    public:
        explicit LabelWidget(Label& label)
            : m_label(label)
        {
        }

    protected:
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
        Label& m_label;
    };

}

Label::Label(Container& container, const LabelDesign& design)
    : Control(container, new LabelWidget(*this), Stacking::Graphical, design.place)
    , m_autoSize(design.autoSize)
    , m_alignment(design.alignment)
    , m_font(design.font)
{
    auto& label = static_cast<QLabel&>(widget());
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(!design.autoSize);
    label.setMargin(0);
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

QString Label::caption() const { return static_cast<const QLabel&>(widget()).text(); }

void Label::setCaption(const QString& caption)
{
    auto& label = static_cast<QLabel&>(widget());
    if (label.text() == caption)
        return;
    label.setText(caption);
    fitToCaption();
}

void Label::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    static_cast<QLabel&>(widget()).setWordWrap(!autoSize);
    widget().setFont(toQFont(m_font));
    fitToCaption();
}

void Label::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    static_cast<QLabel&>(widget()).setAlignment(qtAlignment(alignment));
}

void Label::setFont(const Font& font)
{
    m_font = font;
    widget().setFont(toQFont(font));
    fitToCaption();
}

void Label::fitToCaption()
{
    auto& label = static_cast<QLabel&>(widget());
    if (!m_autoSize) {
        // The box keeps its size; where the designed face is missing, the
        // face and size that stand in for it are the ones the caption fits.
        label.setFont(captionFont(m_font, label.text(), label.size(), &label));
        return;
    }
    const QSize size = label.sizeHint();
    TwipsRect place = placeTwips();
    place.width = pixelsToTwips(size.width());
    place.height = pixelsToTwips(size.height());
    setPlaceTwips(place);
}

}
