/*
 * Keeps a control's place in twips and carries it, with its settings, to either a child widget or
 * an area its container paints. Until a windowed control has its widget, changes go into the kept
 * fields; build() hands these over, and from then on the widget holds the current values. A
 * graphical control never gets a widget, so its changes are reported to the container as damaged
 * areas instead.
 */
#include "control.h"

#include "container.h"

#include <algorithm>

namespace forms {

Control::Control(Container& container, QWidget* widget, Stacking, const TwipsRect& place)
    : m_container(container)
    , m_widget(widget)
    , m_windowed(true)
    , m_place(place)
{
    // Reparenting hides a widget, so it is shown again below, once it has its place.
    m_widget->setParent(&container.surface());
    m_widget->raise();
    applyPlace();
    m_widget->show();
    container.addWindowed(*this);
}

Control::Control(Container& container, Stacking, const TwipsRect& place)
    : m_container(container)
    , m_windowed(true)
    , m_place(place)
{
    applyPlace();
    container.addWindowed(*this);
}

Control::Control(Container& container, const TwipsRect& place)
    : m_container(container)
    , m_place(place)
{
    // During construction the graphicChanged() call in here reaches only the base's empty version,
    // so a subclass must do its own first setup.
    applyPlace();
}

Control::~Control()
{
    // The container's list holds plain pointers, so the control leaves it before it goes. The
    // widget may already have been destroyed with its parent; the QPointer is then null and the
    // delete does nothing.
    if (m_windowed)
        m_container.removeWindowed(*this);
    delete m_widget.data();
}

QWidget& Control::widget() const
{
    if (!m_widget)
        m_container.buildWidgets();
    return *m_widget;
}

void Control::settle()
{
    if (!m_container.buildsWidgetsWhenShown())
        m_container.buildWidgets();
}

QWidget* Control::createWidget(QWidget& parent) { return new QWidget(&parent); }

void Control::build()
{
    if (m_widget || !m_windowed)
        return;
    QWidget* widget = createWidget(m_container.surface());
    // Set before widgetCreated(), so that widget() called from there returns this widget instead
    // of starting another build.
    m_widget = widget;
    widget->setGeometry(m_pixels);
    widget->setToolTip(m_toolTip);
    widget->setEnabled(m_enabled);
    widgetCreated();
    widget->setVisible(m_visible);
}

// isHidden() reads the widget's own setting; isVisible() would also be false while a parent is
// hidden.
bool Control::visible() const { return m_widget ? !m_widget->isHidden() : m_visible; }

void Control::setVisible(bool visible)
{
    if (m_widget) {
        m_widget->setVisible(visible);
    } else if (m_windowed) {
        m_visible = visible;
    } else if (visible != m_visible) {
        // Damage counts only while the control is visible: hiding is reported by the call before
        // the change, showing by the one after.
        damageGraphic();
        m_visible = visible;
        damageGraphic();
    }
}

bool Control::enabled() const
{
    return m_widget ? m_widget->isEnabledTo(m_widget->parentWidget()) : m_enabled;
}

void Control::setEnabled(bool enabled)
{
    if (m_widget) {
        m_widget->setEnabled(enabled);
    } else if (m_windowed) {
        m_enabled = enabled;
    } else if (enabled != m_enabled) {
        damageGraphic();
        m_enabled = enabled;
        damageGraphic();
    }
}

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

QString Control::toolTipText() const { return m_widget ? m_widget->toolTip() : m_toolTip; }

void Control::setToolTipText(const QString& text)
{
    if (m_widget)
        m_widget->setToolTip(text);
    else
        m_toolTip = text;
}

void Control::setFocus()
{
    if (m_windowed)
        widget().setFocus(Qt::OtherFocusReason);
}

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
    // The right edge comes from the sum: with left 100 and width 50 it converts 150, exactly what
    // a neighbour with left 150 converts, so no gap or overlap appears.
    const int right = twipsToWholePixels(m_place.left + m_place.width);
    const int bottom = twipsToWholePixels(m_place.top + m_place.height);
    const QRect pixels(left, top, std::max(0, right - left), std::max(0, bottom - top));
    if (m_widget) {
        m_widget->setGeometry(pixels);
        return;
    }
    if (m_windowed) {
        m_pixels = pixels;
        return;
    }
    // A move too small to change the pixels stays in m_place but causes no repaint and no
    // graphicChanged().
    if (pixels == m_pixels)
        return;
    damageGraphic();
    m_pixels = pixels;
    damageGraphic();
    graphicChanged();
}

void Control::damageGraphic()
{
    if (m_visible)
        m_container.damage(m_pixels);
}

}
