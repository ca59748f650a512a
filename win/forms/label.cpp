#include "label.h"

#include "container.h"
#include "form.h"

#include <QBackingStore>
#include <QLabel>
#include <QPaintEngine>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <map>

namespace forms {

namespace {

Qt::Alignment qtAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Right: return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::Left: break;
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
        if (!keptShowsIt && !(look == m_paintedLook)) { // changed since its last painting: nothing to keep yet
            m_paintedLook = look;
            QLabel::paintEvent(event);
            return;
        }
        {
            QPainter painter(this);
            // Only the window's own repaints use the copy: a rendering
            // elsewhere (a grab, the copy itself) paints afresh.
            QBackingStore* store = backingStore();
            const bool onWindow = store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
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
            QMetaObject::invokeMethod(this, [this] { keep(); }, Qt::QueuedConnection);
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
            m_label.onMouseDown(button, 0, static_cast<float>(scale.fromPixels(event->position().x())),
                                static_cast<float>(scale.fromPixels(event->position().y())));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_label.onClick)
            m_label.onClick();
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
        return {text(), font(), palette().cacheKey(), size(), devicePixelRatioF(), alignment(), wordWrap(),
                isEnabled()};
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

// Sizes an AutoSize label whose text changes only in its digits (a readout
// ticking every second) without laying the text out again. Digits that
// advance alike and kern alike with every digit are interchangeable (in most
// fonts all but '1'); where what stands beside the digits kerns with none of
// them, a text is as large as the same text with each digit replaced by the
// first of its kind, measured once.
struct Label::Sizes {
    QFont font;
    std::map<QString, QSize> byPattern;
    QHash<QChar, bool> neutralBeside; // kerns alike with every digit
    std::array<char, 10> kind{};      // the first digit interchangeable with each; 0 while unknown

    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static QString both(QChar a, QChar b) { return QString(a) + b; }

    void sortDigits(const QFontMetricsF& metrics)
    {
        if (kind[0])
            return;
        // What a digit adds: its own advance and its advance beside each digit.
        std::array<std::array<qreal, 21>, 10> traits{};
        for (int d = 0; d < 10; ++d) {
            const QChar digit(u'0' + d);
            traits[d][20] = metrics.inFont(digit) ? metrics.horizontalAdvance(digit) : -1;
            for (int x = 0; x < 10; ++x) {
                const QChar other(u'0' + x);
                traits[d][x] = metrics.horizontalAdvance(both(other, digit));
                traits[d][10 + x] = metrics.horizontalAdvance(both(digit, other));
            }
        }
        for (int d = 0; d < 10; ++d) {
            kind[d] = static_cast<char>('0' + d);
            for (int e = 0; e < d; ++e) {
                if (traits[e] == traits[d] && traits[d][20] >= 0) {
                    kind[d] = kind[e];
                    break;
                }
            }
        }
    }

    bool neutral(QChar c, const QFontMetricsF& metrics)
    {
        const auto found = neutralBeside.constFind(c);
        if (found != neutralBeside.constEnd())
            return *found;
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        const qreal before = metrics.horizontalAdvance(both(c, u'0')) - zero;
        const qreal after = metrics.horizontalAdvance(both(u'0', c)) - zero;
        bool alike = true;
        for (char16_t d = u'1'; d <= u'9' && alike; ++d) {
            const qreal own = metrics.horizontalAdvance(QChar(d));
            alike = metrics.horizontalAdvance(both(c, d)) - own == before
                && metrics.horizontalAdvance(both(d, c)) - own == after;
        }
        neutralBeside.insert(c, alike);
        return alike;
    }

    // The text with each digit as the first of its kind where that keeps its
    // size; empty where the text must be measured itself.
    QString pattern(const QString& text, const QFont& textFont)
    {
        if (!(font == textFont) || font.resolveMask() != textFont.resolveMask()) {
            *this = Sizes{};
            font = textFont;
        }
        if (std::none_of(text.begin(), text.end(), isDigit))
            return {};
        const QFontMetricsF metrics(font);
        sortDigits(metrics);
        QString kinds = text;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            if (isDigit(kinds[i])) {
                kinds[i] = QLatin1Char(kind[kinds[i].unicode() - u'0']);
                continue;
            }
            const bool besideDigit = (i > 0 && isDigit(text[i - 1])) || (i + 1 < text.size() && isDigit(text[i + 1]));
            if (besideDigit && !neutral(kinds[i], metrics))
                return {};
        }
        return kinds;
    }
};

Label::Label(Container& container, const LabelDesign& design)
    : Control(container, new LabelWidget(*this), Stacking::Graphical, design.place)
    , m_autoSize(design.autoSize)
    , m_alignment(design.alignment)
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
    fitToCaption();
}

void Label::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    static_cast<QLabel&>(widget()).setAlignment(qtAlignment(alignment));
}

void Label::setFont(const Font& font)
{
    widget().setFont(toQFont(font));
    fitToCaption();
}

void Label::fitToCaption()
{
    if (!m_autoSize)
        return;
    auto& label = static_cast<QLabel&>(widget());
    if (!m_sizes)
        m_sizes = std::make_unique<Sizes>();
    const QString pattern = m_sizes->pattern(label.text(), label.font());
    QSize size;
    const auto known = pattern.isEmpty() ? m_sizes->byPattern.end() : m_sizes->byPattern.find(pattern);
    if (known != m_sizes->byPattern.end()) {
        size = known->second;
    } else {
        size = label.sizeHint();
        if (!pattern.isEmpty()) {
            if (m_sizes->byPattern.size() >= 512) // a readout has some 130
                m_sizes->byPattern.clear();
            m_sizes->byPattern.emplace(pattern, size);
        }
    }
    TwipsRect place = placeTwips();
    place.width = pixelsToTwips(size.width());
    place.height = pixelsToTwips(size.height());
    setPlaceTwips(place);
}

}
