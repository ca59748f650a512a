#pragma once

#include "units.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace forms {

class Container;

// How a control's widget is stacked among its siblings (see Container).
enum class Stacking { Graphical, Windowed };

// Base of the controls that are widgets. Places are read and set in the
// container's scale (centimetres on a form with ScaleMode 7, twips in a
// frame); designs give them in twips. Visible and Enabled are the control's
// own settings (a visible control in a hidden frame still reads visible).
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

    // Gives the control the keyboard focus (raises its GotFocus, if any).
    void setFocus();

    Container& container() const { return m_container; }
    QWidget& widget() const { return *m_widget; }

protected:
    Control(Container& container, QWidget* widget, Stacking stacking, const TwipsRect& place);

    // The place in twips, relative to the container's surface.
    const TwipsRect& placeTwips() const { return m_place; }
    void setPlaceTwips(const TwipsRect& place);

private:
    void applyPlace();

    Container& m_container;
    QPointer<QWidget> m_widget;
    TwipsRect m_place;
};

}
