#include "label.h"

#include "container.h"
#include "form.h"
#include "handler.h"

#include <QBackingStore>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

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
    // An opaque label that is painted again unchanged keeps a copy of its
    // painting, background and text, and repaints from it while nothing it shows
    // changes: hands passing over a numeral then cost a copy, not a fresh layout
    // of its text. A label whose text changes between paintings (a readout)
    // keeps nothing.
    class LabelWidget : public QLabel {
    public:
        explicit LabelWidget(Label& label)
            : m_label(label)
        {
        }

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            if (!autoFillBackground() || size().isEmpty()) {
                QLabel::paintEvent(event);
                return;
            }
            const Look look = currentLook();
            const bool keptShowsIt = !m_kept.isNull() && look == m_keptLook;
            if (!keptShowsIt
                && !(look == m_paintedLook)) { // changed since its last painting: nothing to keep yet
                m_paintedLook = look;
                QLabel::paintEvent(event);
                return;
            }
            {
                QPainter painter(this);
                // Only the window's own repaints use the copy: a rendering
                // elsewhere (a grab, the copy itself) paints afresh.
                QBackingStore* store = backingStore();
                const bool onWindow = store && painter.paintEngine()
                    && painter.paintEngine()->paintDevice() == store->paintDevice();
                if (!onWindow) {
                    painter.end();
                    QLabel::paintEvent(event);
                    return;
                }
                if (keptShowsIt) {
                    for (const QRect& area : event->region()) {
                        painter.setClipRect(area); // one rectangle: a plain copy
                        painter.drawImage(area.topLeft(), m_kept, area);
                    }
                    return;
                }
            }
            QLabel::paintEvent(event);
            // Rendering the copy is itself a painting: it waits for this one to end.
            if (look == m_paintedLook && !m_keepPosted) {
                m_keepPosted = true;
                QMetaObject::invokeMethod(
                    this, [this] { keep(); }, Qt::QueuedConnection);
            }
            m_paintedLook = look;
        }

        void changeEvent(QEvent* event) override
        {
            m_kept = QImage(); // style, font, palette, enabled, ...: paint afresh
            QLabel::changeEvent(event);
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
        // Everything a plain-text label's painting depends on.
        struct Look {
            QString text;
            QFont font;
            qint64 palette = 0;
            QSize size;
            qreal pixelRatio = 1;
            Qt::Alignment alignment;
            bool wordWrap = false;
            bool enabled = true;
            bool operator==(const Look&) const = default;
        };

        Look currentLook() const
        {
            return { text(), font(), palette().cacheKey(), size(), devicePixelRatioF(), alignment(),
                wordWrap(), isEnabled() };
        }

        // Paints the label, background and all, as Qt paints it on the window.
        void keep()
        {
            m_keepPosted = false;
            if (!isVisible() || size().isEmpty())
                return;
            const qreal ratio = devicePixelRatioF();
            QImage kept((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
            kept.setDevicePixelRatio(ratio);
            render(&kept, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            m_kept = std::move(kept);
            m_keptLook = currentLook();
        }

        Label& m_label;
        QImage m_kept;
        Look m_keptLook;
        Look m_paintedLook;
        bool m_keepPosted = false;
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
