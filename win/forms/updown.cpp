/*
 * Keeps a number within a range whose ends may come in either order, and lets two arrow buttons or
 * the Up and Down keys step it. Both inputs call the same two step methods on the control. These
 * and the setters clamp the new number, then pass it to one function that stores it and raises the
 * change event. The widget holds no number itself, only a reference to the control, which must
 * therefore still exist whenever input arrives.
 */
#include "updown.h"

#include "handler.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace forms {

namespace {

    // Two stacked arrow buttons; the widget takes the focus when clicked, and
    // the Up and Down keys step it too.
    class UpDownWidget : public QWidget {
    public:
        UpDownWidget(UpDown& updown, QWidget& parent)
            : QWidget(&parent)
            , m_updown(updown)
        {
            setFocusPolicy(Qt::StrongFocus);
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            up = addArrow(*layout, Qt::UpArrow, [this] { m_updown.stepUp(); });
            down = addArrow(*layout, Qt::DownArrow, [this] { m_updown.stepDown(); });
        }

        QToolButton* up = nullptr;
        QToolButton* down = nullptr;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            if (event->key() == Qt::Key_Up)
                m_updown.stepUp();
            else if (event->key() == Qt::Key_Down)
                m_updown.stepDown();
            else
                QWidget::keyPressEvent(event);
        }

    private:
        template <typename Step> QToolButton* addArrow(QVBoxLayout& layout, Qt::ArrowType arrow, Step step)
        {
            auto* button = new QToolButton(this);
            button->setArrowType(arrow);
            // The buttons refuse the focus so that it stays on the whole widget, where the arrow
            // keys are handled.
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRepeat(true);
            // With their size hints ignored, the buttons share whatever height the widget has.
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            layout.addWidget(button);
            QObject::connect(button, &QToolButton::clicked, this, [this, step] {
                setFocus(Qt::MouseFocusReason);
                step();
            });
            return button;
        }

        UpDown& m_updown;
    };

}

UpDown::UpDown(Container& container, const UpDownDesign& design)
    : Control(container, Stacking::Windowed, design.place)
    , m_min(design.min)
    , m_max(design.max)
    , m_value(design.value)
    , m_accessibleName(design.accessibleName)
{
    // Clamped directly, so no change is raised: 15 in a range of 0 to 10 starts as 10.
    m_value = clamped(m_value);
    setToolTipText(design.toolTipText);
    setEnabled(design.enabled);
    setVisible(design.visible);
    settle();
}

QWidget* UpDown::createWidget(QWidget& parent)
{
    auto* updown = new UpDownWidget(*this, parent);
    if (!m_accessibleName.isEmpty()) {
        updown->setAccessibleName(m_accessibleName);
        updown->up->setAccessibleName(m_accessibleName + QStringLiteral(" up"));
        updown->down->setAccessibleName(m_accessibleName + QStringLiteral(" down"));
    }
    return updown;
}

UpDown::~UpDown() = default;

int UpDown::clamped(int value) const
{
    // std::clamp needs its lower bound first, so a Min of 10 and Max of 0 are sorted to 0 and 10.
    return std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
}

void UpDown::changeTo(int value)
{
    if (value == m_value)
        return;
    // Stored before the handler runs, so the handler reads the new value, and setting that value
    // again from inside it returns early.
    m_value = value;
    if (onChange)
        runHandler("Change", onChange);
}

void UpDown::setMin(int min)
{
    m_min = min;
    changeTo(clamped(m_value));
}

void UpDown::setMax(int max)
{
    m_max = max;
    changeTo(clamped(m_value));
}

void UpDown::setValue(int value) { changeTo(clamped(value)); }

void UpDown::stepUp()
{
    // With Min 10 and Max 0, up goes from 4 to 3.
    const int direction = m_max >= m_min ? 1 : -1;
    changeTo(clamped(m_value + direction));
}

void UpDown::stepDown()
{
    const int direction = m_max >= m_min ? 1 : -1;
    changeTo(clamped(m_value - direction));
}

}
