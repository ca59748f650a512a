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
        explicit TextBoxWidget(TextBox& box)
            : m_box(box)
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
    : Control(container, new TextBoxWidget(*this), Stacking::Windowed, design.place)
{
    QLineEdit& line = edit(*this);
    markTextBox(line);
    line.setAccessibleName(design.accessibleName);
    line.setFrame(design.border);
    m_font = design.font;
    line.setFont(toQFont(design.font));
    line.setTextMargins(0, 0, 0, 0);
    line.setContentsMargins(0, 0, 0, 0);
    line.setAlignment(qtAlignment(design.alignment));
    line.setReadOnly(design.locked);
    line.setText(design.text);
    line.setCursorPosition(0);
    line.setToolTip(design.toolTipText);
    setMaxLength(design.maxLength);
    setEnabled(design.enabled);
    setVisible(design.visible);
    QObject::connect(&line, &QLineEdit::textChanged, &line, [this] {
        if (onChange && !m_catchingUp)
            runHandler("Change", onChange);
    });
}

TextBox::~TextBox() = default;

QString TextBox::text() const { return m_pending ? *m_pending : edit(*this).text(); }

void TextBox::setText(const QString& text)
{
    QLineEdit& line = edit(*this);
    if (!line.isVisible()) {
        // Not shown: the box holds the text and lays it out once it shows,
        // so a hidden field written every second costs a comparison.
        const bool changed = text != this->text();
        m_pending = text;
        if (changed && onChange)
            runHandler("Change", onChange);
        return;
    }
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
    if (!m_pending)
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

bool TextBox::locked() const { return edit(*this).isReadOnly(); }
void TextBox::setLocked(bool locked) { edit(*this).setReadOnly(locked); }

void TextBox::setMaxLength(int maxLength)
{
    m_maxLength = maxLength;
    QLineEdit& line = edit(*this);
    delete line.validator();
    line.setValidator(maxLength > 0 ? new LengthValidator(maxLength, &line) : nullptr);
}

Alignment TextBox::alignment() const
{
    const Qt::Alignment a = edit(*this).alignment();
    if (a & Qt::AlignHCenter)
        return Alignment::Center;
    if (a & Qt::AlignRight)
        return Alignment::Right;
    return Alignment::Left;
}

void TextBox::setAlignment(Alignment alignment) { edit(*this).setAlignment(qtAlignment(alignment)); }

void TextBox::setFont(const Font& font)
{
    m_font = font;
    edit(*this).setFont(toQFont(font));
}

float TextBox::textWidth(const QString& text) const
{
    const QLineEdit& line = edit(*this);
    const QFontMetricsF metrics(line.font(), &line);
    // QLineEdit keeps two pixels clear on either side of its text.
    constexpr int margins = 2 * 2;
    const int border = line.hasFrame() ? 2 * line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const double pixels = std::ceil(metrics.horizontalAdvance(text)) + margins + border;
    return static_cast<float>(container().scale().fromPixels(pixels));
}

}
