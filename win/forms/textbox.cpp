#include "textbox.h"

#include "accessibility.h"
#include "container.h"
#include "handler.h"
#include "keys.h"

#include <QBasicTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

    // Limits what the user types; what the program writes is never cut.
    class LengthValidator : public QValidator {
    public:
        explicit LengthValidator(int maxLength, QObject* parent)
            : QValidator(parent)
            , m_maxLength(maxLength)
        {
        }

        State validate(QString& input, int&) const override
        {
            return m_maxLength <= 0 || input.size() <= m_maxLength ? Acceptable : Invalid;
        }

    private:
        int m_maxLength;
    };

    class TextBoxWidget : public QLineEdit {
    public:
        TextBoxWidget(TextBox& box, QWidget& parent)
            : QLineEdit(&parent)
            , m_box(box)
        {
            // The caret comes back steady whenever it moves, as Qt's own does.
            QObject::connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartCaret(); });
        }

    protected:
        void showEvent(QShowEvent* event) override
        {
            m_box.shown();
            QLineEdit::showEvent(event);
        }

        // The focus leaving with its window (another window, a modal one, a
        // menu) and coming back to the same field is not a new visit: no
        // LostFocus, no GotFocus. The first focus of a window that becomes
        // active (the first field when it is shown) is a visit.
        void focusInEvent(QFocusEvent* event) override
        {
            QLineEdit::focusInEvent(event);
            m_focused = true;
            restartCaret();
            const bool returning = m_heldWhenWindowLeft && isWindowReason(event->reason());
            m_heldWhenWindowLeft = false;
            if (!returning && m_box.onGotFocus)
                runHandler("GotFocus", m_box.onGotFocus);
        }

        void focusOutEvent(QFocusEvent* event) override
        {
            QLineEdit::focusOutEvent(event);
            m_focused = false;
            m_caretTimer.stop();
            update();
            if (isWindowReason(event->reason())) {
                m_heldWhenWindowLeft = true;
                return;
            }
            m_heldWhenWindowLeft = false;
            if (m_box.onLostFocus)
                runHandler("LostFocus", m_box.onLostFocus);
        }

        void keyPressEvent(QKeyEvent* event) override
        {
            if (m_box.onKeyDown) {
                const int code = keyCodeOf(event->key());
                const int shift = shiftOf(event->modifiers());
                runHandler("KeyDown", [&] { m_box.onKeyDown(code, shift); });
            }
            QLineEdit::keyPressEvent(event);
        }

        // Qt shows no caret in a read-only line edit; a locked box keeps one
        // while it has the focus, so the user sees which field is selected.
        void paintEvent(QPaintEvent* event) override
        {
            QLineEdit::paintEvent(event);
            if (!m_focused || !m_caretOn || !isReadOnly())
                return;
            // Drawn as Qt draws its own: inverting what lies below, so it
            // shows over the text and a selection alike.
            QPainter painter(this);
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.fillRect(caret(), palette().color(QPalette::Text));
        }

        void timerEvent(QTimerEvent* event) override
        {
            if (event->timerId() != m_caretTimer.timerId()) {
                QLineEdit::timerEvent(event);
                return;
            }
            m_caretOn = !m_caretOn;
            update(caretArea());
        }

    private:
        // Qt's cursor rectangle is the area to repaint around the caret: it
        // reaches as far to the left of the caret as to the right of it.
        QRect caretArea() const { return cursorRect(); }
        QRect caret() const
        {
            const QRect area = caretArea();
            const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
            return QRect(
                area.left() + (area.width() - width + 1) / 2, area.top(), width, fontMetrics().height());
        }

        void restartCaret()
        {
            if (!m_focused)
                return;
            m_caretOn = true;
            const int flash = QGuiApplication::styleHints()->cursorFlashTime();
            if (flash > 0)
                m_caretTimer.start(flash / 2, this);
            else
                m_caretTimer.stop();
            update();
        }

        static bool isWindowReason(Qt::FocusReason reason)
        {
            return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        }

        TextBox& m_box;
        bool m_heldWhenWindowLeft = false;
        bool m_focused = false;
        bool m_caretOn = false;
        QBasicTimer m_caretTimer;
    };

    Qt::Alignment qtAlignment(Alignment alignment)
    {
        switch (alignment) {
        case Alignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case Alignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case Alignment::Left:
            break;
        }
        return Qt::AlignLeft | Qt::AlignVCenter;
    }

    QLineEdit& edit(const Control& control) { return static_cast<QLineEdit&>(control.widget()); }

}

TextBox::TextBox(Container& container, const TextBoxDesign& design)
    : Control(container, Stacking::Windowed, design.place)
    , m_font(design.font)
    , m_border(design.border)
    , m_alignment(design.alignment)
    , m_locked(design.locked)
    , m_accessibleName(design.accessibleName)
    , m_pending(design.text)
{
    setToolTipText(design.toolTipText);
    setMaxLength(design.maxLength);
    setEnabled(design.enabled);
    setVisible(design.visible);
    settle();
}

QWidget* TextBox::createWidget(QWidget& parent)
{
    // Made on its parent, so it starts in the face it inherits rather than
    // laying itself out in the application's default face first.
    auto* line = new TextBoxWidget(*this, parent);
    markTextBox(*line);
    line->setAccessibleName(m_accessibleName);
    line->setFrame(m_border);
    line->setFont(toQFont(m_font));
    line->setTextMargins(0, 0, 0, 0);
    line->setContentsMargins(0, 0, 0, 0);
    line->setAlignment(qtAlignment(m_alignment));
    line->setReadOnly(m_locked);
    line->setText(*std::exchange(m_pending, std::nullopt));
    line->setCursorPosition(0);
    if (m_maxLength > 0)
        line->setValidator(new LengthValidator(m_maxLength, line));
    QObject::connect(line, &QLineEdit::textChanged, line, [this] {
        if (onChange && !m_catchingUp)
            runHandler("Change", onChange);
    });
    return line;
}

TextBox::~TextBox() = default;

QString TextBox::text() const { return m_pending ? *m_pending : edit(*this).text(); }

void TextBox::setText(const QString& text)
{
    if (!built() || !widget().isVisible()) {
        // Not shown: the box holds the text and lays it out once it shows,
        // so a hidden field written every second costs a comparison.
        const bool changed = text != this->text();
        m_pending = text;
        if (changed && onChange)
            runHandler("Change", onChange);
        return;
    }
    QLineEdit& line = edit(*this);
    m_pending.reset();
    if (line.text() == text) {
        // Writing the text a box holds leaves it as writing it anew would,
        // without laying the text out again.
        line.deselect();
        line.setModified(false);
    } else {
        line.setText(text);
    }
    line.setCursorPosition(0);
}

void TextBox::shown()
{
    if (!m_pending || !built())
        return;
    QLineEdit& line = edit(*this);
    const QString text = *std::exchange(m_pending, std::nullopt);
    m_catchingUp = true;
    if (line.text() != text)
        line.setText(text);
    m_catchingUp = false;
    line.deselect();
    line.setModified(false);
    line.setCursorPosition(0);
}

bool TextBox::locked() const { return m_locked; }

void TextBox::setLocked(bool locked)
{
    m_locked = locked;
    if (built())
        edit(*this).setReadOnly(locked);
}

void TextBox::setMaxLength(int maxLength)
{
    m_maxLength = maxLength;
    if (!built())
        return;
    QLineEdit& line = edit(*this);
    delete line.validator();
    line.setValidator(maxLength > 0 ? new LengthValidator(maxLength, &line) : nullptr);
}

Alignment TextBox::alignment() const { return m_alignment; }

void TextBox::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    if (built())
        edit(*this).setAlignment(qtAlignment(alignment));
}

void TextBox::setFont(const Font& font)
{
    m_font = font;
    if (built())
        edit(*this).setFont(toQFont(font));
}

QFont TextBox::shownFont() const
{
    if (built())
        return widget().font();
    // As the widget will take it: its own settings over its parent's font.
    return toQFont(m_font).resolve(container().surface().font());
}

float TextBox::textWidth(const QString& text) const
{
    // Measured without the widget where it is not made yet: on the
    // surface it will lie on, in the font it will have, with the style's
    // frame.
    const QWidget& on = built() ? widget() : container().surface();
    const QFontMetricsF metrics(shownFont(), &on);
    // QLineEdit keeps two pixels clear on either side of its text.
    constexpr int margins = 2 * 2;
    const int border = m_border ? 2 * on.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const double pixels = std::ceil(metrics.horizontalAdvance(text)) + margins + border;
    return static_cast<float>(container().scale().fromPixels(pixels));
}

}
