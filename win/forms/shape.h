/*
 * Describes a bordered rectangle as plain starting values and as a live control whose border
 * colour and width change through setters.
 */
#pragma once

#include "color.h"
#include "control.h"
#include "graphic.h"

namespace forms {

struct ShapeDesign {
    // At 96 dpi a pixel is 15 twips, which makes this 81 by 57 pixels.
    TwipsRect place { 0, 0, 1215, 855 };
    BgrColor borderColor = colors::black;
    // In pixels, as setBorderWidth() takes it, unlike the place above.
    int borderWidth = 1;
    bool visible = true;
};

// A rectangle outline; a graphical control.
class Shape : public Control, public Graphic {
public:
    Shape(Container& container, const ShapeDesign& design = {});
    ~Shape() override;

    BgrColor borderColor() const { return m_borderColor; }
    void setBorderColor(BgrColor colour);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int pixels);

    QRect area() const override;
    void paint(QPainter& painter, const QRect& clip) const override;
    Kind kind() const override { return Kind::Graphics; }

private:
    BgrColor m_borderColor;
    int m_borderWidth;
};

}
