#pragma once

#include "color.h"
#include "units.h"

class QWidget;

namespace forms {

class LineLayer;

// Something that holds controls: a form's inner area or a frame. It knows the
// widget its children live on, the unit their places are given in, and the
// layer its Lines are painted on.
//
// Stacking on the surface, bottom to top: what the container paints itself
// (a form's background image), graphical controls (labels, shapes), the line
// layer, then windowed controls (text boxes, buttons, frames, ...). So Lines
// lie over labels and the background and under windowed controls.
class Container {
public:
    virtual ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    QWidget& surface() const { return *m_surface; }
    LineLayer& lineLayer() const { return *m_lineLayer; }

    // The unit of the children's run-time places and of drawing.
    Scale scale() const { return m_scale; }
    ScaleMode scaleMode() const { return m_scale.mode; }
    void setScaleMode(ScaleMode mode) { m_scale.mode = mode; }

    BgrColor backColor() const { return m_backColor; }
    void setBackColor(BgrColor colour);

    // Puts a graphical child just under the line layer (later ones on top).
    void stackAsGraphical(QWidget& child);

protected:
    Container() = default;
    // Called once the surface widget exists; creates the line layer on it.
    void attachSurface(QWidget& surface, Scale scale, BgrColor backColor);

private:
    QWidget* m_surface = nullptr;
    LineLayer* m_lineLayer = nullptr; // owned by the surface
    Scale m_scale;
    BgrColor m_backColor = colors::buttonFace;
};

}
