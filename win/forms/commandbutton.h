#pragma once

#include "control.h"
#include "font.h"

#include <QString>

#include <functional>

namespace forms {

struct CommandButtonDesign {
    QString caption {};
    TwipsRect place { 0, 0, 1215, 495 };
    bool enabled = true;
    bool visible = true;
    Font font {};
    bool cancel = false; // Escape anywhere in its window presses it
};

// A push button; Click comes from the mouse, Space, Return or Enter on it
// while it has the focus, or click(). A Cancel button is also pressed by
// Escape in its window while it is shown and enabled.
class CommandButton : public Control {
public:
    CommandButton(Container& container, const CommandButtonDesign& design = {});
    ~CommandButton() override;

    QString caption() const;
    void setCaption(const QString& caption);
    // Presses the button as the user would (nothing when disabled).
    void click();

    std::function<void()> onClick;

protected:
    QWidget* createWidget(QWidget& parent) override;
    void widgetCreated() override;

private:
    QString m_caption;
    Font m_font;
    bool m_cancel = false;
};

}
