#pragma once

#include "control.h"
#include "font.h"

#include <QString>

#include <functional>

namespace forms {

struct OptionButtonDesign {
    QString caption {};
    TwipsRect place { 0, 0, 1215, 255 };
    bool value = false;
    bool enabled = true;
    bool visible = true;
    Font font {};
};

// A round choice button. The option buttons of one container form a group:
// choosing one (by click or setValue(true)) clears the others. setValue(false)
// clears it and leaves the group without a choice.
class OptionButton : public Control {
public:
    OptionButton(Container& container, const OptionButtonDesign& design = {});
    ~OptionButton() override;

    bool value() const;
    void setValue(bool value);
    QString caption() const;
    void setCaption(const QString& caption);

    // Raised whenever it becomes chosen, by the user or the program.
    std::function<void()> onClick;

protected:
    QWidget* createWidget(QWidget& parent) override;
    void widgetCreated() override;

private:
    QString m_caption;
    Font m_font;
    bool m_value = false; // until the widget is made
};

}
