#include "optionbutton.h"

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
// container, which makes the group.
OptionButton::OptionButton(Container& container, const OptionButtonDesign& design)
    : Control(container, new QRadioButton, Stacking::Windowed, design.place)
    , m_font(design.font)
{
    QRadioButton& button = radio(*this);
    button.setText(design.caption);
    fitCaption(button, m_font);
    button.setAutoExclusive(true);
    button.setChecked(design.value);
    setEnabled(design.enabled);
    setVisible(design.visible);
    QObject::connect(&button, &QRadioButton::toggled, &button, [this](bool checked) {
        if (checked && onClick)
            runHandler("Click", onClick);
    });
}

OptionButton::~OptionButton() = default;

bool OptionButton::value() const { return radio(*this).isChecked(); }

void OptionButton::setValue(bool value)
{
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

QString OptionButton::caption() const { return radio(*this).text(); }
void OptionButton::setCaption(const QString& caption)
{
    radio(*this).setText(caption);
    fitCaption(radio(*this), m_font);
}

}
