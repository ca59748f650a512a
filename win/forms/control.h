#pragma once

#include "units.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace forms {

class Container;

// How a windowed control's widget is stacked among its siblings.
enum class Stacking { Windowed };

// Base of the controls. A windowed control (one that takes input: a text
// box, a button, an up-down, a frame) is a widget; a graphical one (a
// label, a shape) has no window and is painted by its container. Places are
// read and set in the container's scale (centimetres on a form with
// ScaleMode 7, twips in a frame); designs give them in twips. Visible and
// Enabled are the control's own settings (a visible control in a hidden
// frame still reads visible).
class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    bool visible() const;
    void setVisible(bool visible);
    bool enabled() const;
    void setEnabled(bool enabled);

    float left() const;
    float top() const;
    float width() const;
    float height() const;
    void setLeft(float left);
    void setTop(float top);
    void setWidth(float width);
    void setHeight(float height);
    void move(float left, float top);
    void move(float left, float top, float width, float height);

    QString toolTipText() const;
    void setToolTipText(const QString& text);

    // Gives the control the keyboard focus (raises its GotFocus, if any);
    // a graphical control takes none.
    void setFocus();

    Container& container() const { return m_container; }
    // Whether it is a widget; widget() is only for those.
    bool windowed() const { return !m_widget.isNull(); }
    QWidget& widget() const { return *m_widget; }
    // The place in the container surface's pixels.
    QRect pixelRect() const { return m_widget ? m_widget->geometry() : m_pixels; }

protected:
    Control(Container& container, QWidget* widget, Stacking stacking, const TwipsRect& place);
    // A graphical control.
    Control(Container& container, const TwipsRect& place);

    // The place in twips, relative to the container's surface.
    const TwipsRect& placeTwips() const { return m_place; }
    void setPlaceTwips(const TwipsRect& place);
    // A graphical control is told after its place changed (both its old
    // and its new place are damaged already).
    virtual void graphicChanged() { }

private:
    void applyPlace();
    void damageGraphic();

    Container& m_container;
    QPointer<QWidget> m_widget;
    TwipsRect m_place;
    QRect m_pixels;
    bool m_visible = true; // of a graphical control
    bool m_enabled = true;
    QString m_toolTip;
};

}
