/*
 * Checks how a form's menus behave on a shown window: the tree they build, shortcuts, mnemonics,
 * enabled, checked and visible state, popups, and the overflow button of a bar that is too narrow.
 * MenuForm appends the caption of an item that runs to `clicked`, so a test sends keys or triggers
 * actions and then compares that list. The Menus fixture waits for activation first, because Qt
 * matches window shortcuts against the active window. The MenuBarOverflow tests build their own
 * forms, as they set conditions before a window is shown.
 */
#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/menu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace forms;

// The clock's menu tree: &Settings > Style > (Elegent F1, Normal F2),
// Mode > (Analog F3, Digital F4), &Alarm F5; &About.
class MenuForm : public Form {
public:
    explicit MenuForm(Runtime& runtime)
        : Form(runtime, design())
    {
        // The menus are members with initializers, so they exist before this body runs. Each
        // handler keeps a pointer to the form and to its item, so the form must stay at one
        // address. The caption is recorded as designed, mnemonic mark included: F5 adds "&Alarm".
        for (Menu* item : { &mnumodal2, &mnumodal1, &mnuanl, &mnudig, &tmalm, &mnuabout })
            item->onClick = [this, item] { clicked.push_back(item->caption()); };
    }

    static FormDesign design()
    {
        FormDesign d;
        d.clientWidth = 5085;
        d.clientHeight = 5820;
        d.borderStyle = BorderStyle::FixedSingle;
        return d;
    }

    // Declaration order matters here: a parent is built before the items that refer to it and
    // destroyed after them. It also sets the positions the tests index, so under this menu Style
    // is 0, Mode is 1 and Alarm is 2.
    Menu mnusettings { *this, { .caption = QStringLiteral("&Settings") } };
    Menu mnustyle { mnusettings, { .caption = QStringLiteral("Style") } };
    Menu mnumodal2 { mnustyle,
        { .caption = QStringLiteral("Elegent"), .shortcut = QKeySequence(Qt::Key_F1), .checked = true } };
    Menu mnumodal1 { mnustyle,
        { .caption = QStringLiteral("Normal"), .shortcut = QKeySequence(Qt::Key_F2) } };
    Menu mnumode { mnusettings, { .caption = QStringLiteral("Mode") } };
    Menu mnuanl { mnumode,
        { .caption = QStringLiteral("Analog"), .shortcut = QKeySequence(Qt::Key_F3), .checked = true } };
    Menu mnudig { mnumode, { .caption = QStringLiteral("Digital"), .shortcut = QKeySequence(Qt::Key_F4) } };
    Menu tmalm { mnusettings, { .caption = QStringLiteral("&Alarm"), .shortcut = QKeySequence(Qt::Key_F5) } };
    Menu mnuabout { *this, { .caption = QStringLiteral("&About") } };

    std::vector<QString> clicked;
};

class Menus : public FormsTest {
protected:
    void SetUp() override
    {
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.window()));
    }

    // QTest offers the key to Qt's shortcut handling before the widget, so a matching item has run
    // by the time this returns.
    void press(Qt::Key key) { QTest::keyClick(&form.window(), key); }

    MenuForm form { runtime };
};

TEST_F(Menus, TreeFollowsTheDesignWithMnemonics)
{
    const auto top = form.menuBar().actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), QStringLiteral("&Settings"));
    EXPECT_EQ(top[0]->menu(), form.mnusettings.items());
    EXPECT_EQ(top[1]->text(), QStringLiteral("&About"));
    EXPECT_EQ(top[1]->menu(), nullptr); // a command on the bar itself
    const auto items = form.mnusettings.items()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->menu(), form.mnustyle.items());
    EXPECT_EQ(items[2]->text(), QStringLiteral("&Alarm"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::Key_F5));
}

TEST_F(Menus, ShortcutsRunTheirItems)
{
    for (Qt::Key key : { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5 })
        press(key);
    EXPECT_EQ(form.clicked,
        (std::vector<QString> { QStringLiteral("Elegent"), QStringLiteral("Normal"), QStringLiteral("Analog"),
            QStringLiteral("Digital"), QStringLiteral("&Alarm") }));
}

TEST_F(Menus, ADisabledMenuDisablesTheShortcutsOfEverythingUnderIt)
{
    // F1 to F4 sit two levels below Settings and F5 one level, so silence for all of them shows
    // that the disabled state reaches down through submenus.
    form.mnusettings.setEnabled(false);
    for (Qt::Key key : { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5 })
        press(key);
    EXPECT_TRUE(form.clicked.empty());
    EXPECT_FALSE(static_cast<bool>(form.mnusettings));
    EXPECT_TRUE(form.tmalm.enabled()); // its own setting is kept

    form.mnusettings.setEnabled(true);
    form.mnustyle.setEnabled(false);
    for (Qt::Key key : { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3 })
        press(key);
    EXPECT_EQ(form.clicked, (std::vector<QString> { QStringLiteral("Analog") }));

    form.mnustyle.setEnabled(true);
    press(Qt::Key_F1);
    EXPECT_EQ(form.clicked.back(), QStringLiteral("Elegent"));
}

TEST_F(Menus, ADisabledItemDoesNotRun)
{
    form.mnudig.setEnabled(false);
    press(Qt::Key_F4);
    form.mnudig.click();
    form.mnudig.action().trigger();
    EXPECT_TRUE(form.clicked.empty());
}

TEST_F(Menus, CheckedIsTheProgramsToSet)
{
    // Qt flips a checkable action when it is triggered, so the item has to end with the state the
    // program last set, both in its own value and in the action's.
    form.mnumodal2.action().trigger(); // a click on a checked item
    press(Qt::Key_F2); // and on an unchecked one
    EXPECT_TRUE(form.mnumodal2.checked());
    EXPECT_TRUE(form.mnumodal2.action().isChecked());
    EXPECT_FALSE(form.mnumodal1.checked());
    EXPECT_FALSE(form.mnumodal1.action().isChecked());

    form.mnumodal2.setChecked(false);
    form.mnumodal1.setChecked(true);
    EXPECT_FALSE(form.mnumodal2.action().isChecked());
    EXPECT_TRUE(form.mnumodal1.action().isChecked());
}

TEST_F(Menus, PopupOfADisabledMenuOffersItsItemsByTheirOwnState)
{
    form.mnusettings.setEnabled(false);
    QMenu* shown = nullptr;
    // The hook captures `shown` by reference, so no popup may open through it after this test
    // returns.
    runtime.setPopupHook([&](QMenu& menu, QPoint) { shown = &menu; });
    form.PopupMenu(form.mnusettings);
    ASSERT_EQ(shown, form.mnusettings.items());
    QAction* alarm = shown->actions()[2];
    EXPECT_TRUE(alarm->isEnabled());
    EXPECT_TRUE(alarm->text().endsWith(QStringLiteral("\tF5"))); // the shortcut is still shown
    alarm->trigger();
    EXPECT_EQ(form.clicked, (std::vector<QString> { QStringLiteral("&Alarm") }));
}

// The platform may leave the activation on the closed window; the program's
// window takes it back, or its shortcuts would be dead until a click.
TEST_F(Menus, ShortcutsWorkAgainAfterAModalFormAndAMessageBox)
{
    Form about(runtime, FormDesign {});
    // Queued before ShowModal, which doesn't return until the form is unloaded; the timer fires in
    // the event loop it runs.
    QTimer::singleShot(0, [&] { about.Unload(); });
    about.ShowModal();
    QApplication::processEvents(); // keys come through the event loop
    press(Qt::Key_F5);
    // An empty hook lets a real box open. The timer looks for the modal widget when it fires,
    // since the box doesn't exist yet at this point.
    runtime.setMsgBoxHook({});
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
    QApplication::processEvents();
    press(Qt::Key_F4);
    EXPECT_EQ(form.clicked, (std::vector<QString> { QStringLiteral("&Alarm"), QStringLiteral("Digital") }));
}

TEST_F(Menus, MnemonicOpensTheMenu)
{
    QTest::keyClick(&form.window(), Qt::Key_S, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), form.mnusettings.items());
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(Menus, HiddenItemIsNeitherShownNorRun)
{
    form.tmalm.setVisible(false);
    press(Qt::Key_F5);
    form.tmalm.click();
    EXPECT_FALSE(form.tmalm.action().isVisible());
    EXPECT_TRUE(form.clicked.empty());
}

}

namespace {

bool imagePluginLoaded()
{
    // Linux lists the files mapped into the process here, and Qt keeps its image plugins in a
    // directory named imageformats. If the file can't be opened the answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

class MenuBarOverflow : public FormsTest { };

// A menu bar that fits never shows its overflow button, so it reads no image:
// the first image read loads every image-format plugin.
TEST_F(MenuBarOverflow, AMenuBarThatFitsLoadsNoImagePlugin)
{
    // A plugin loaded earlier would still be mapped, so the check after painting means something
    // only if none was there before.
    if (imagePluginLoaded())
        GTEST_SKIP() << "an image plugin was loaded by an earlier test in this process";
    MenuForm form(runtime);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window()));
    // Grabbing renders the whole window, bar included, so an image read while painting would
    // happen before the check.
    form.window().grab();
    EXPECT_FALSE(imagePluginLoaded());
}

TEST_F(MenuBarOverflow, TheOverflowButtonShowsTheStylesIcon)
{
    FormDesign design = MenuForm::design();
    design.clientWidth = 1500;
    Form form(runtime, design);
    // Declared after the form, so the menus are destroyed first. The pointers keep each Menu at a
    // fixed address while the vector grows.
    std::vector<std::unique_ptr<Menu>> menus;
    for (int i = 1; i <= 6; ++i)
        menus.push_back(
            std::make_unique<Menu>(form, MenuDesign { .caption = QStringLiteral("Menu %1").arg(i) }));
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window()));
    auto* button = form.menuBar().findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << "the menus fit; the test wants them not to";
    const QIcon shown = button->icon();
    QStyleOption option;
    // The style can choose the icon by the option's layout direction, so it is asked with the
    // bar's own values.
    option.initFrom(&form.menuBar());
    const QIcon wanted = QApplication::style()->standardIcon(
        QStyle::SP_ToolBarHorizontalExtensionButton, &option, &form.menuBar());
    ASSERT_FALSE(wanted.isNull());
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown.name(), wanted.name());
    // Each mode is compared at six sizes and three ratios, 72 pairs of pixmaps in all.
    for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected }) {
        EXPECT_EQ(shown.availableSizes(mode), wanted.availableSizes(mode)) << mode;
        for (const int size : { 8, 13, 16, 24, 32, 48 }) {
            EXPECT_EQ(shown.actualSize(QSize(size, size), mode), wanted.actualSize(QSize(size, size), mode))
                << mode << " " << size;
            for (const qreal ratio : { 1.0, 1.5, 2.0 }) {
                const QPixmap a = shown.pixmap(QSize(size, size), ratio, mode);
                const QPixmap b = wanted.pixmap(QSize(size, size), ratio, mode);
                EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << mode << " " << size << " " << ratio;
                EXPECT_EQ(a.toImage(), b.toImage()) << mode << " " << size << " " << ratio;
            }
        }
    }
    // Painted by the button as the style's icon is.
    QImage painted(32, 32, QImage::Format_ARGB32_Premultiplied);
    // Both start as one shared, unfilled buffer; the fill in the loop detaches them and gives
    // known pixels before anything is painted. The rectangle is off the origin and not square, so
    // placement and scaling count too.
    QImage expected = painted;
    for (auto [icon, image] : { std::pair { &shown, &painted }, std::pair { &wanted, &expected } }) {
        image->fill(Qt::transparent);
        QPainter painter(image);
        icon->paint(&painter, QRect(3, 5, 20, 16));
    }
    EXPECT_EQ(painted, expected);
}

}
