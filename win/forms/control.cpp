#include "control.h"

#include "container.h"

#include <algorithm>

namespace forms {

Control::Control(Container& container, QWidget* widget, Stacking stacking, const TwipsRect& place)
    : m_container(container)
    , m_widget(widget)
    , m_place(place)
{
    m_widget->setParent(&container.surface());
    if (stacking == Stacking::Graphical)
        container.stackAsGraphical(*m_widget);
    else
        m_widget->raise();
    applyPlace();
    m_widget->show();
}

Control::~Control() { delete m_widget.data(); }

bool Control::visible() const { return !m_widget->isHidden(); }
void Control::setVisible(bool visible) { m_widget->setVisible(visible); }
bool Control::enabled() const { return m_widget->isEnabledTo(m_widget->parentWidget()); }
void Control::setEnabled(bool enabled) { m_widget->setEnabled(enabled); }

float Control::left() const { return static_cast<float>(m_container.scale().fromTwips(m_place.left)); }
float Control::top() const { return static_cast<float>(m_container.scale().fromTwips(m_place.top)); }
float Control::width() const { return static_cast<float>(m_container.scale().fromTwips(m_place.width)); }
float Control::height() const { return static_cast<float>(m_container.scale().fromTwips(m_place.height)); }

void Control::setLeft(float left)
{
    m_place.left = m_container.scale().toTwips(left);
    applyPlace();
}

void Control::setTop(float top)
{
    m_place.top = m_container.scale().toTwips(top);
    applyPlace();
}

void Control::setWidth(float width)
{
    m_place.width = m_container.scale().toTwips(width);
    applyPlace();
}

void Control::setHeight(float height)
{
    m_place.height = m_container.scale().toTwips(height);
    applyPlace();
}

void Control::move(float left, float top)
{
    m_place.left = m_container.scale().toTwips(left);
    m_place.top = m_container.scale().toTwips(top);
    applyPlace();
}

void Control::move(float left, float top, float width, float height)
{
    const Scale scale = m_container.scale();
    m_place = { scale.toTwips(left), scale.toTwips(top), scale.toTwips(width), scale.toTwips(height) };
    applyPlace();
}

QString Control::toolTipText() const { return m_widget->toolTip(); }
void Control::setToolTipText(const QString& text) { m_widget->setToolTip(text); }

void Control::setFocus() { m_widget->setFocus(Qt::OtherFocusReason); }

void Control::setPlaceTwips(const TwipsRect& place)
{
    m_place = place;
    applyPlace();
}

void Control::applyPlace()
{
    // Edges are rounded rather than sizes, so neighbours placed edge to edge
    // in twips stay edge to edge in pixels.
    const int left = twipsToWholePixels(m_place.left);
    const int top = twipsToWholePixels(m_place.top);
    const int right = twipsToWholePixels(m_place.left + m_place.width);
    const int bottom = twipsToWholePixels(m_place.top + m_place.height);
    m_widget->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}
