/*
 * Describes forms to assistive technology through Qt's accessibility interfaces. Marking a widget
 * stores a property on it, and the factory reads that property to choose the interface Qt gets.
 * Graphical controls are not widgets, so their container creates interfaces for them on demand,
 * registers them with Qt and remembers the ids. Those interfaces refer to the container and the
 * control without owning them, so an entry must be forgotten before its control goes away.
 */
#include "accessibility.h"

#include "container.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace forms {

namespace {

    constexpr const char* surfaceProperty = "forms_container";
    constexpr const char* textBoxProperty = "forms_textbox";

    // Gives null for a null object or an unmarked one. The property holds a bare void pointer, so
    // the cast is right only because markSurface stores exactly a Container pointer; nothing here
    // owns or tracks the container.
    Container* containerOf(QObject* object)
    {
        const QVariant value = object ? object->property(surfaceProperty) : QVariant();
        return value.isValid() ? static_cast<Container*>(value.value<void*>()) : nullptr;
    }

    // A surface: its child widgets, then its graphical controls.
    class SurfaceAccessible : public QAccessibleWidget {
    public:
        SurfaceAccessible(QWidget* surface, Container& container)
            : QAccessibleWidget(
                surface, qobject_cast<QGroupBox*>(surface) ? QAccessible::Grouping : QAccessible::Client)
            , m_container(container)
        {
        }

        int childCount() const override
        {
            return QAccessibleWidget::childCount() + static_cast<int>(m_container.graphics().size());
        }

        // Widgets take the first indexes and graphics follow. With 3 child widgets and 2 graphics,
        // index 3 is the first graphic, 4 the second, and 5 gives null. indexOfChild must keep to
        // the same order.
        QAccessibleInterface* child(int index) const override
        {
            const int widgets = QAccessibleWidget::childCount();
            if (index < widgets)
                return QAccessibleWidget::child(index);
            const auto graphics = m_container.graphics();
            const auto at = static_cast<std::size_t>(index - widgets);
            return at < graphics.size() ? m_container.accessibleFor(*graphics[at]) : nullptr;
        }

        int indexOfChild(const QAccessibleInterface* child) const override
        {
            const auto graphics = m_container.graphics();
            for (std::size_t i = 0; i < graphics.size(); ++i) {
                // Comparing pointers works because accessibleFor returns the same registered
                // interface each time; for a graphic not asked about before, it creates one.
                if (m_container.accessibleFor(*graphics[i]) == child)
                    return QAccessibleWidget::childCount() + static_cast<int>(i);
            }
            return QAccessibleWidget::indexOfChild(child);
        }

        QAccessibleInterface* childAt(int x, int y) const override
        {
            // Child widgets win over graphics at the same point.
            if (QAccessibleInterface* found = QAccessibleWidget::childAt(x, y))
                return found;
            // Qt asks in screen coordinates, while a graphic's area is relative to the surface.
            const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
            const auto graphics = m_container.graphics();
            // Searched from the back, so where two areas overlap the later graphic is found.
            for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
                if ((*it)->area().contains(at))
                    return m_container.accessibleFor(**it);
            }
            return nullptr;
        }

        QString text(QAccessible::Text t) const override
        {
            if (t == QAccessible::Name) {
                // The ampersand in a title marks the shortcut key and is not to be read out:
                // "&Alarm" becomes "Alarm".
                if (auto* box = qobject_cast<QGroupBox*>(widget()))
                    return QString(box->title()).remove(QLatin1Char('&'));
            }
            return QAccessibleWidget::text(t);
        }

    private:
        Container& m_container;
    };

    // A one-line text box: its text, read-only while it refuses typing.
    class TextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
    public:
        explicit TextBoxAccessible(QLineEdit* box)
            : QAccessibleWidget(box, QAccessible::EditableText)
        {
        }

        QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

        void* interface_cast(QAccessible::InterfaceType type) override
        {
            // The caller gets an untyped pointer, so the cast to the text interface must come
            // first: with two base classes, that part of the object lies at another address than
            // the object's start.
            if (type == QAccessible::TextInterface)
                return static_cast<QAccessibleTextInterface*>(this);
            return QAccessibleWidget::interface_cast(type);
        }

        QAccessible::State state() const override
        {
            QAccessible::State state = QAccessibleWidget::state();
            state.readOnly = box()->isReadOnly();
            // A disabled box is not editable either, though readOnly follows the box's own flag
            // alone.
            state.editable = !box()->isReadOnly() && box()->isEnabled();
            return state;
        }

        QString text(QAccessible::Text t) const override
        {
            if (t == QAccessible::Value)
                return box()->text();
            return QAccessibleWidget::text(t);
        }

        // QAccessibleTextInterface
        void selection(int, int* start, int* end) const override { *start = *end = 0; }
        int selectionCount() const override { return 0; }
        void addSelection(int, int) override { }
        void removeSelection(int) override { }
        void setSelection(int, int, int) override { }
        int cursorPosition() const override { return box()->cursorPosition(); }
        void setCursorPosition(int position) override { box()->setCursorPosition(position); }
        // The end offset is exclusive: from 2 to 5 of "abcdef" gives "cde".
        QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
        int characterCount() const override { return static_cast<int>(box()->text().size()); }
        QRect characterRect(int) const override { return {}; }
        int offsetAtPoint(const QPoint&) const override { return -1; }
        void scrollToSubstring(int, int) override { }
        QString attributes(int offset, int* start, int* end) const override
        {
            *start = *end = offset;
            return {};
        }
    };

    // Qt calls this when it needs an interface for an object. Null means the object is not ours,
    // and Qt goes on to its other factories, so unmarked widgets keep their standard interface.
    QAccessibleInterface* factory(const QString&, QObject* object)
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget)
            return nullptr;
        if (Container* container = containerOf(widget))
            return new SurfaceAccessible(widget, *container);
        // (Also asked while a widget is destroyed, when it is a QWidget only.)
        auto* box = qobject_cast<QLineEdit*>(widget);
        // The mark is needed as well as the type, so a QLineEdit that was never marked keeps Qt's
        // own interface.
        if (box && box->property(textBoxProperty).toBool())
            return new TextBoxAccessible(box);
        return nullptr;
    }

}

// A graphical control: a label reads as its caption, a line or a shape is a
// graphic without a name.
class GraphicAccessible : public QAccessibleInterface {
public:
    GraphicAccessible(const Container& container, const Graphic& graphic)
        : m_container(container)
        , m_graphic(graphic)
    {
    }

    bool isValid() const override { return true; }
    // A graphic has no QObject behind it, so Qt cannot find this interface through an object; it
    // is reached by its registered id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_container.surface().window()->windowHandle(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        // Leads back to the surface's interface, which lists this one among its children, so a
        // reader can walk both ways.
        return QAccessible::queryAccessibleInterface(&m_container.surface());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_graphic.accessibleName().trimmed() : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        // Screen coordinates are wanted: an area at (10, 20) on a surface whose corner is at (100,
        // 100) starts at (110, 120). An empty area gives a null rectangle instead of a place on
        // the screen.
        const QRect area = m_graphic.area();
        return area.isEmpty() ? QRect()
                              : QRect(m_container.surface().mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override
    {
        return m_graphic.kind() == Graphic::Kind::Text ? QAccessible::StaticText : QAccessible::Graphic;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // A graphic counts as hidden when it covers nothing or when its surface is not shown.
        state.invisible = m_graphic.area().isEmpty() || !m_container.surface().isVisible();
        return state;
    }

private:
    const Container& m_container;
    const Graphic& m_graphic;
};

// Creates the interface at the first request and keeps only its id. Registering hands the object
// to Qt's cache, so it is never deleted directly but through forgetAccessible.
QAccessibleInterface* Container::accessibleFor(const Graphic& graphic) const
{
    auto found = m_accessible.find(&graphic);
    if (found == m_accessible.end()) {
        const QAccessible::Id id
            = QAccessible::registerAccessibleInterface(new GraphicAccessible(*this, graphic));
        found = m_accessible.emplace(&graphic, id).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

// Must run while the graphic still exists, since its interface reads from it by reference. A
// graphic that was never asked about has no entry, and the call does nothing.
void Container::forgetAccessible(const Graphic& graphic)
{
    const auto found = m_accessible.find(&graphic);
    if (found == m_accessible.end())
        return;
    // Qt deletes the interface first; erasing the entry lets a later request register a new one
    // instead of looking up a dead id.
    QAccessible::deleteAccessibleInterface(found->second);
    m_accessible.erase(found);
}

// Tells listeners that a name changed. Without an interface nobody has asked about the graphic,
// and without active accessibility nobody listens, so neither case sends an event.
void Container::graphicRenamed(const Graphic& graphic) const
{
    const auto found = m_accessible.find(&graphic);
    if (found == m_accessible.end() || !QAccessible::isActive())
        return;
    // The event is built from the interface, as there is no QObject to name as its source.
    QAccessibleEvent event(QAccessible::accessibleInterface(found->second), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// The flag makes repeated calls harmless: the factory is installed once per process.
void installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
}

namespace {

    // Qt keeps the interface it made for a widget; one made before the mark
    // (Qt makes some as a widget is set up) is made anew.
    void forgetMade(QWidget& widget)
    {
        // The query creates an interface if the widget has none; either way it is deleted, and the
        // next query asks the factory again, which then sees the mark.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }

}

void markSurface(QWidget& surface, Container& container)
{
    // Only the address is stored, so the container has to outlive any use of the surface's
    // interface.
    surface.setProperty(surfaceProperty, QVariant::fromValue(static_cast<void*>(&container)));
    forgetMade(surface);
}

void markTextBox(QLineEdit& box)
{
    box.setProperty(textBoxProperty, true);
    forgetMade(box);
}

}
