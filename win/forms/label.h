#pragma once

#include "color.h"
#include "control.h"
#include "font.h"

#include <QString>

#include <functional>

namespace forms {

enum class Alignment { Left = 0, Right = 1, Center = 2 };

struct LabelDesign {
    QString caption {};
    TwipsRect place { 0, 0, 1215, 255 };
    bool autoSize = false;
    Alignment alignment = Alignment::Left;
    Font font {};
    bool visible = true;
    bool transparent = false; // BackStyle 0; otherwise filled with the container's colour
    BgrColor foreColor = colors::black;
};

// A text that the user cannot edit; a graphical control (under the lines).
// With AutoSize its Width and Height follow the caption on one line.
// Mouse presses on a label are the label's (onMouseDown, onClick) and never
// reach the form.
class Label : public Control {
public:
    Label(Container& container, const LabelDesign& design = {});
    ~Label() override;

    QString caption() const;
    void setCaption(const QString& caption);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment);
    void setFont(const Font& font);

    std::function<void()> onClick;
    std::function<void(int button, int shift, float x, float y)> onMouseDown;

private:
    void fitToCaption();

    bool m_autoSize = false;
    Alignment m_alignment = Alignment::Left;
    Font m_font;
};

}
