#include "optionbutton.h"

#include "container.h"
#include "handler.h"

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace forms {

namespace {

    QRadioButton& radio(const Control& control) { return static_cast<QRadioButton&>(control.widget()); }

    // The caption's face and size, chosen to fit beside the indicator.
    void fitCaption(QRadioButton& button, const Font& font)
    {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        const QRect room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
        button.setFont(captionFont(font, button.text(), QSizeF(room.width(), 0), &button));
    }

}

// The radio buttons of one parent widget are exclusive: that parent is the
// container, which makes the group. Until the widgets are made (all of a
// container's at once) the choice is kept here, one in the group at most.
OptionButton::OptionButton(Container& container, const OptionButtonDesign& design)
    : Control(container, Stacking::Windowed, design.place)
    , m_caption(design.caption)
    , m_font(design.font)
{
    setValue(design.value);
    setEnabled(design.enabled);
    setVisible(design.visible);
    settle();
}

OptionButton::~OptionButton() = default;

QWidget* OptionButton::createWidget(QWidget& parent)
{
    auto* button = new QRadioButton(m_caption, &parent);
    button->setAutoExclusive(true);
    button->setChecked(m_value);
    QObject::connect(button, &QRadioButton::toggled, button, [this](bool checked) {
        if (checked && onClick)
            runHandler("Click", onClick);
    });
    return button;
}

void OptionButton::widgetCreated() { fitCaption(radio(*this), m_font); }

bool OptionButton::value() const { return built() ? radio(*this).isChecked() : m_value; }

void OptionButton::setValue(bool value)
{
    if (!built()) {
        if (value == m_value)
            return;
        m_value = value;
        if (!value)
            return;
        for (Control* other : container().windowedControls()) {
            if (auto* option = dynamic_cast<OptionButton*>(other); option && option != this)
                option->m_value = false;
        }
        if (onClick)
            runHandler("Click", onClick);
        return;
    }
    QRadioButton& button = radio(*this);
    if (value || !button.isChecked()) {
        button.setChecked(value);
        return;
    }
    // An exclusive group refuses to clear its chosen button; clearing it
    // here leaves the group with no choice.
    button.setAutoExclusive(false);
    button.setChecked(false);
    button.setAutoExclusive(true);
}

QString OptionButton::caption() const { return m_caption; }
void OptionButton::setCaption(const QString& caption)
{
    m_caption = caption;
    if (!built())
        return;
    radio(*this).setText(caption);
    fitCaption(radio(*this), m_font);
}

}
