#pragma once

#include "container.h"
#include "control.h"
#include "font.h"

#include <QString>

namespace forms {

struct FrameDesign {
    QString caption {};
    TwipsRect place { 0, 0, 1695, 1215 };
    bool visible = true;
    Font font {};
};

// A captioned box holding controls; its children's places are in twips from
// its top-left corner. Hiding it hides them. Presses on it stay with it. The
// widgets of its input controls are made when it is first shown.
class Frame : public Control, public Container {
public:
    Frame(Container& container, const FrameDesign& design = {});
    ~Frame() override;

    QString caption() const;
    void setCaption(const QString& caption);

    bool buildsWidgetsWhenShown() const override { return true; }
    void widgetsBuilt() override;

private:
    Font m_font;
};

}
