#pragma once

#include "control.h"

#include <QString>

#include <functional>

namespace forms {

struct UpDownDesign {
    TwipsRect place { 0, 0, 255, 495 };
    int min = 0;
    int max = 10;
    int value = 0;
    bool enabled = true;
    bool visible = true;
    QString toolTipText {};
    // What a screen reader calls it; its arrows are that and "up", "down".
    QString accessibleName {};
};

// Two arrow buttons that step Value by one toward Max (up) or Min (down),
// staying within the range (no wrap; a step at an end changes nothing).
// onChange is raised whenever Value actually changes: by an arrow, by
// setValue, or by setMin/setMax pulling it into a new range. Setting the same
// value again raises nothing. Min may exceed Max; Value then stays between
// them and the up arrow still moves toward Max.
class UpDown : public Control {
public:
    UpDown(Container& container, const UpDownDesign& design = {});
    ~UpDown() override;

    int min() const { return m_min; }
    int max() const { return m_max; }
    int value() const { return m_value; }
    void setMin(int min);
    void setMax(int max);
    void setValue(int value);

    // What the arrows do when clicked.
    void stepUp();
    void stepDown();

    std::function<void()> onChange;

protected:
    QWidget* createWidget(QWidget& parent) override;

private:
    void changeTo(int value);
    int clamped(int value) const;

    int m_min;
    int m_max;
    int m_value;
    QString m_accessibleName;
};

}
