#include "textbox.h"

#include "container.h"
#include "handler.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QValidator>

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
        }

        std::function<void()> onShown;

    protected:
        void showEvent(QShowEvent* event) override
        {
            if (onShown)
                onShown();
            QLineEdit::showEvent(event);
        }

        // The focus leaving with its window (another window, a modal one, a
        // menu) and coming back to the same field is not a new visit: no
        // LostFocus, no GotFocus. The first focus of a window that becomes
        // active (the first field when it is shown) is a visit.
        void focusInEvent(QFocusEvent* event) override
        {
            QLineEdit::focusInEvent(event);
            const bool returning = m_heldWhenWindowLeft && isWindowReason(event->reason());
            m_heldWhenWindowLeft = false;
            if (!returning && m_box.onGotFocus)
                runHandler("GotFocus", m_box.onGotFocus);
        }

        void focusOutEvent(QFocusEvent* event) override
        {
            QLineEdit::focusOutEvent(event);
            if (isWindowReason(event->reason())) {
                m_heldWhenWindowLeft = true;
                return;
            }
            m_heldWhenWindowLeft = false;
            if (m_box.onLostFocus)
                runHandler("LostFocus", m_box.onLostFocus);
        }

    private:
        static bool isWindowReason(Qt::FocusReason reason)
        {
            return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        }

        TextBox& m_box;
        bool m_heldWhenWindowLeft = false;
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
    line.setFrame(design.border);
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
        if (onChange && !m_layingOut)
            runHandler("Change", onChange);
    });
    static_cast<TextBoxWidget&>(line).onShown = [this] { layOutHidden(); };
}

TextBox::~TextBox() = default;

QString TextBox::text() const { return m_hiddenText ? *m_hiddenText : edit(*this).text(); }

void TextBox::setText(const QString& text)
{
    QLineEdit& line = edit(*this);
    if (!line.isVisible()) {
        // Nobody sees a hidden box: keep the text, lay it out when shown (a
        // clock rewrites the fields of its hidden panel every second).
        if (text == this->text())
            return;
        m_hiddenText = text;
        if (onChange)
            runHandler("Change", onChange);
        return;
    }
    layOutHidden();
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

void TextBox::layOutHidden()
{
    if (!m_hiddenText)
        return;
    QLineEdit& line = edit(*this);
    const QString text = std::move(*m_hiddenText);
    m_hiddenText.reset();
    m_layingOut = true; // its Change was raised when it was written
    line.setText(text);
    m_layingOut = false;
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
