#include "commandbutton.h"

#include "handler.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>

namespace forms {

namespace {

    QPushButton& push(const Control& control) { return static_cast<QPushButton&>(control.widget()); }

    // The caption's face and size, chosen to fit inside the button's bevel.
    void fitCaption(QPushButton& button, const Font& font)
    {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        button.setFont(captionFont(font, button.text(), QSizeF(room.width(), 0), &button));
    }

    // Outside a dialog Qt presses a focused button with Space only; Return and
    // the keypad's Enter press it too, once per key press, not per repeat.
    class PushButton : public QPushButton {
    public:
        using QPushButton::QPushButton;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
            if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                event->accept();
                if (!event->isAutoRepeat())
                    click();
                return;
            }
            QPushButton::keyPressEvent(event);
        }
    };

}

CommandButton::CommandButton(Container& container, const CommandButtonDesign& design)
    : Control(container, Stacking::Windowed, design.place)
    , m_caption(design.caption)
    , m_font(design.font)
    , m_cancel(design.cancel)
{
    setEnabled(design.enabled);
    setVisible(design.visible);
    settle();
}

CommandButton::~CommandButton() = default;

QWidget* CommandButton::createWidget(QWidget& parent)
{
    auto* button = new PushButton(m_caption, &parent);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        if (onClick)
            runHandler("Click", onClick);
    });
    if (m_cancel) {
        // Owned by the button: Qt takes a shortcut only while its owner is
        // shown and enabled, so a hidden panel's Cancel is not pressed.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), button);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, button, [this] { click(); });
    }
    return button;
}

void CommandButton::widgetCreated() { fitCaption(push(*this), m_font); }

QString CommandButton::caption() const { return m_caption; }
void CommandButton::setCaption(const QString& caption)
{
    m_caption = caption;
    if (!built())
        return;
    push(*this).setText(caption);
    fitCaption(push(*this), m_font);
}
void CommandButton::click() { push(*this).click(); }

}
