#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace forms {

class Form;

struct MenuDesign {
    QString caption {}; // '&' marks the mnemonic
    QKeySequence shortcut = {};
    bool checked = false;
    bool enabled = true;
    bool visible = true;
};

// A menu entry: top-level on a form's menu bar, or an item under another
// menu. An entry with items opens them (a submenu); one without is a command
// and raises onClick. Checked shows a check mark and does not toggle by itself.
// A disabled menu disables the shortcuts of every item under it, however
// deep; the items keep their own Enabled, which shows when the menu is popped
// up with Form::PopupMenu.
class Menu {
public:
    Menu(Form& form, const MenuDesign& design);
    Menu(Menu& parent, const MenuDesign& design);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QKeySequence shortcut() const { return m_shortcut; }

    // As a truth value a menu gives its Enabled.
    explicit operator bool() const { return m_enabled; }

    // Runs the command as a click on it would: onClick, if it and every menu
    // above it are enabled and visible.
    void click();

    std::function<void()> onClick;

    // The action shown for this entry, and the QMenu of its items (null while
    // it has none); for the layer and tests.
    // Out of line: QPointer needs the full QAction and QMenu, which this
    // header only declares.
    QAction& action() const;
    QMenu* items() const;
    // True when it and every menu above it are enabled.
    bool effectivelyEnabled() const;

private:
    Menu(Form& form, Menu* parent, const MenuDesign& design);
    void addItem(Menu& item);
    void removeItem(Menu& item);
    void becomeSubmenu();
    void applyState();
    void applyShortcuts();
    QWidget& holder() const; // the menu bar or the parent's item menu
    void triggered();

    Form& m_form;
    Menu* m_parent;
    std::vector<Menu*> m_children;
    QString m_caption;
    QKeySequence m_shortcut;
    bool m_checked;
    bool m_enabled;
    bool m_visible;
    QPointer<QAction> m_action;
    QPointer<QMenu> m_items;
};

}
