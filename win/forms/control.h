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
// label, a shape) has no window and is painted by its container. The input
// controls of a frame keep their settings and get their widget when the
// frame is first shown (or their widget is asked for): a panel that stays
// hidden costs no widgets at start. Places are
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
    // Whether it is a widget; widget() is only for those, and builds it
    // (with the other controls of its container) if it is not built yet.
    bool windowed() const { return m_windowed; }
    QWidget& widget() const;
    // Whether its widget exists yet.
    bool built() const { return !m_widget.isNull(); }
    // The place in the container surface's pixels.
    QRect pixelRect() const { return m_widget ? m_widget->geometry() : m_pixels; }

protected:
    // A windowed control whose widget exists from the start.
    Control(Container& container, QWidget* widget, Stacking stacking, const TwipsRect& place);
    // A windowed control whose widget createWidget() makes later; the
    // subclass's constructor ends with settle(), once its settings are kept.
    Control(Container& container, Stacking stacking, const TwipsRect& place);
    // A graphical control.
    Control(Container& container, const TwipsRect& place);

    // Builds the widget now unless the container builds its widgets when
    // it is first shown.
    void settle();
    // The widget, made as a child of `parent` (the container's surface)
    // from the settings kept so far; the place, tool tip, Enabled and
    // Visible are given to it after.
    virtual QWidget* createWidget(QWidget& parent);
    // The new widget placed: the settings that need its place (a caption
    // fitted to its room) go to it now, before it is shown.
    virtual void widgetCreated() { }

    // The place in twips, relative to the container's surface.
    const TwipsRect& placeTwips() const { return m_place; }
    void setPlaceTwips(const TwipsRect& place);
    // A graphical control is told after its place changed (both its old
    // and its new place are damaged already).
    virtual void graphicChanged() { }

private:
    friend class Container;
    // Makes the widget from the kept settings (Container::buildWidgets).
    void build();
    void applyPlace();
    void damageGraphic();

    Container& m_container;
    QPointer<QWidget> m_widget;
    bool m_windowed = false;
    TwipsRect m_place;
    QRect m_pixels;
    bool m_visible = true; // of a control without a widget
    bool m_enabled = true;
    QString m_toolTip;
};

}
