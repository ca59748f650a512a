/*
 * Each node of a form's menu tree keeps its own caption, shortcut and flags and pushes them to a
 * QAction, in the menu bar for a top-level node and in the parent's QMenu otherwise. Setters store
 * a value and call applyState(), which ends by refreshing shortcuts down the subtree. A node
 * starts as a plain action and becomes a submenu when its first child is constructed. Children
 * call into their parent when destroyed, so they must go first.
 */
#include "menu.h"

#include "form.h"
#include "handler.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace forms {

Menu::Menu(Form& form, const MenuDesign& design)
    : Menu(form, nullptr, design)
{
}

Menu::Menu(Menu& parent, const MenuDesign& design)
    : Menu(parent.m_form, &parent, design)
{
}

Menu::Menu(Form& form, Menu* parent, const MenuDesign& design)
    : m_form(form)
    , m_parent(parent)
    , m_caption(design.caption)
    , m_shortcut(design.shortcut)
    , m_checked(design.checked)
    , m_enabled(design.enabled)
    , m_visible(design.visible)
    , m_action(new QAction(design.caption, &form.window()))
{
    // With the action as context too, the connection ends when becomeSubmenu() deletes that
    // action.
    QObject::connect(m_action.data(), &QAction::triggered, m_action.data(), [this] { triggered(); });
    if (m_parent) {
        m_parent->addItem(*this);
    } else {
        form.menuBar().addAction(m_action);
        form.menuBarChanged();
    }
    applyState();
}

Menu::~Menu()
{
    if (m_parent)
        m_parent->removeItem(*this);
    if (m_items)
        delete m_items.data(); // owns m_action, its menuAction
    else
        delete m_action.data();
    // Told last, when the bar has already lost the action.
    if (!m_parent)
        m_form.menuBarChanged();
}

QAction& Menu::action() const { return *m_action; }
QMenu* Menu::items() const { return m_items.data(); }

void Menu::addItem(Menu& item)
{
    if (!m_items)
        becomeSubmenu();
    m_children.push_back(&item);
    m_items->addAction(item.m_action);
}

void Menu::removeItem(Menu& item)
{
    std::erase(m_children, &item);
    if (m_items && item.m_action)
        m_items->removeAction(item.m_action);
}

// A command that gets its first item turns into a submenu: its QMenu's own
// action takes the place of the plain action in the menu above.
void Menu::becomeSubmenu()
{
    m_items = new QMenu(m_caption, &m_form.window());
    QAction* submenuAction = m_items->menuAction();
    QWidget& above = holder();
    // The old action marks the place, so the new one goes in before it is removed.
    above.insertAction(m_action, submenuAction);
    above.removeAction(m_action);
    delete m_action.data();
    m_action = submenuAction;
    applyState();
}

QWidget& Menu::holder() const
{
    // The parent's QMenu exists by now: addItem() makes it before taking in a child.
    if (m_parent)
        return *m_parent->m_items;
    return m_form.menuBar();
}

void Menu::setCaption(const QString& caption)
{
    m_caption = caption;
    applyState();
}

void Menu::setChecked(bool checked)
{
    m_checked = checked;
    applyState();
}

void Menu::setEnabled(bool enabled)
{
    m_enabled = enabled;
    applyState();
}

void Menu::setVisible(bool visible)
{
    m_visible = visible;
    applyState();
}

bool Menu::effectivelyEnabled() const
{
    for (const Menu* menu = this; menu; menu = menu->m_parent) {
        if (!menu->m_enabled)
            return false;
    }
    return true;
}

void Menu::click()
{
    for (const Menu* menu = this; menu; menu = menu->m_parent) {
        if (!menu->m_enabled || !menu->m_visible)
            return;
    }
    triggered();
}

void Menu::triggered()
{
    // A checkable QAction flips its check on every trigger; the check here
    // is the program's to set.
    m_action->setChecked(m_checked);
    if (onClick)
        runHandler("Click", onClick);
}

void Menu::applyState()
{
    m_action->setVisible(m_visible);
    m_action->setEnabled(m_enabled);
    if (m_items) {
        m_items->setTitle(m_caption);
        m_action->setCheckable(false);
    } else {
        // Checkable only while checked, so an unchecked item has no check for Qt to flip.
        m_action->setCheckable(m_checked);
        m_action->setChecked(m_checked);
    }
    applyShortcuts();
}

// The shortcut is live only while every menu above is enabled; otherwise it
// is only shown, after a tab, in the caption.
void Menu::applyShortcuts()
{
    if (!m_items) {
        // An empty shortcut goes this way even when disabled, so no stray tab is added. With
        // Ctrl+S on "Save" under a disabled menu, the other branch clears the shortcut and shows
        // "Save", a tab and "Ctrl+S".
        if (m_shortcut.isEmpty() || effectivelyEnabled()) {
            m_action->setText(m_caption);
            m_action->setShortcut(m_shortcut);
        } else {
            m_action->setShortcut({});
            m_action->setText(m_caption + u'\t' + m_shortcut.toString(QKeySequence::NativeText));
        }
    }
    for (Menu* child : m_children)
        child->applyShortcuts();
}

}
