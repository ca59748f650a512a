#include "commandbutton.h"

#include <QPushButton>

namespace forms {

namespace {

QPushButton& push(const Control& control) { return static_cast<QPushButton&>(control.widget()); }

}

CommandButton::CommandButton(Container& container, const CommandButtonDesign& design)
    : Control(container, new QPushButton, Stacking::Windowed, design.place)
{
    QPushButton& button = push(*this);
    button.setText(design.caption);
    button.setFont(toQFont(design.font));
    button.setAutoDefault(false);
    setEnabled(design.enabled);
    setVisible(design.visible);
    QObject::connect(&button, &QPushButton::clicked, &button, [this] {
        if (onClick)
            onClick();
    });
}

CommandButton::~CommandButton() = default;

QString CommandButton::caption() const { return push(*this).text(); }
void CommandButton::setCaption(const QString& caption) { push(*this).setText(caption); }
void CommandButton::click() { push(*this).click(); }

}
