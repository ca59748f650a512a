#pragma once

#include "control.h"
#include "font.h"
#include "label.h"

#include <QString>

#include <functional>
#include <optional>

namespace forms {

struct TextBoxDesign {
    QString text {};
    TwipsRect place { 0, 0, 1215, 285 };
    bool border = true; // BorderStyle 1; false is BorderStyle 0
    Alignment alignment = Alignment::Left;
    int maxLength = 0; // 0: no limit
    bool locked = false; // takes the focus, refuses typing
    bool enabled = true;
    bool visible = true;
    QString toolTipText {};
    QString accessibleName {}; // what a screen reader calls it (the tool tip describes it)
    Font font {};
};

// A one-line text field. MaxLength limits what the user types, not what the
// program writes. GotFocus is raised when the user (click, Tab) or the program
// moves the focus into it, and when it is the first field to take the focus
// of a window being shown; not when the focus comes back to it with its
// window (after another window, a modal one or a menu was active).
class TextBox : public Control {
public:
    TextBox(Container& container, const TextBoxDesign& design = {});
    ~TextBox() override;

    QString text() const;
    void setText(const QString& text);
    bool locked() const;
    void setLocked(bool locked);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength);
    Alignment alignment() const;
    void setAlignment(Alignment alignment);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    // The font its text is shown in.
    QFont shownFont() const;

    // The width (in the container's scale) the box needs to show `text`
    // whole in its font, its margins and border counted.
    float textWidth(const QString& text) const;

    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
    std::function<void()> onChange; // the text changed, by the user or the program
    // A key pressed while the box has the focus: its key code (keys.h) and
    // shift state, before the box itself handles the key.
    std::function<void(int keyCode, int shift)> onKeyDown;

    // Layer use: the box's widget is being shown.
    void shown();

protected:
    QWidget* createWidget(QWidget& parent) override;

private:
    int m_maxLength = 0;
    Font m_font;
    // Until the widget is made.
    bool m_border = true;
    Alignment m_alignment = Alignment::Left;
    bool m_locked = false;
    QString m_accessibleName;
    // Written while hidden (or before the widget is made), not laid out yet.
    std::optional<QString> m_pending;
    bool m_catchingUp = false;
};

}
