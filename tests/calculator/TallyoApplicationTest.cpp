/*
 * Drives a started application through its View menu actions and checks the windows that result,
 * and compares the deferring style's icons with those of the plain style. An action is found by
 * its title and triggered, and the window is then fetched through the application's accessor.
 * Tests that start the application take a fresh home first, so that they do not pick up files left
 * by another test.
 */
#include "ConstantsWindow.h"
#include "DeferredIconStyle.h"
#include "Drawer.h"
#include "KeypadWindow.h"
#include "ListManager.h"
#include "ListPanel.h"
#include "ScriptingThingie.h"
#include "Constants.h"
#include "Conversions.h"
#include "TallyoApplication.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Matches the whole title and returns the first action that has it, or null, which callers check
// for before triggering.
QAction* viewItem(KeypadWindow* window, const QString& title)
{
    for (QAction* action : window->viewMenu()->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

// The list panel, table and script windows are built when first opened; the menu items still open them,
// showing what the engines hold, and the list drawer still toggles.
TEST(TallyoApplication, ViewMenuOpensWindowsBuiltOnFirstUse)
{
    TestEnvironment::freshHome();
    TallyoApplication app;
    app.start();
    KeypadWindow* window = app.window();

    QAction* list = viewItem(window, QStringLiteral("List"));
    ASSERT_NE(list, nullptr);
    list->trigger();
    EXPECT_TRUE(window->leftDrawer()->isOpen());
    EXPECT_TRUE(list->isChecked());
    ListPanel* panel = app.listPanel();
    EXPECT_EQ(panel->parentWidget(), window->leftDrawer()->contentView());
    // isVisibleTo looks at the panel relative to the drawer's window, so the result does not
    // depend on that window being visible itself.
    EXPECT_TRUE(panel->isVisibleTo(window->leftDrawer()->drawerWindow()));
    EXPECT_EQ(panel->findChild<QTableView*>()->model(), app.listManager());
    // The item toggles, so three triggers open, close and reopen the drawer, and the last one must
    // bring back the same panel object.
    list->trigger();
    EXPECT_FALSE(window->leftDrawer()->isOpen());
    list->trigger();
    EXPECT_EQ(app.listPanel(), panel) << "built once";

    struct Case {
        const char* item;
        ConstantsWindow* (TallyoApplication::*window)();
        QAbstractItemModel* (*model)(const TallyoApplication&);
    } cases[] = {{"Constants", &TallyoApplication::constantsWindow,
                  [](const TallyoApplication& a) -> QAbstractItemModel* { return a.constants(); }},
                 {"Conversions", &TallyoApplication::conversionsWindow,
                  [](const TallyoApplication& a) -> QAbstractItemModel* { return a.conversions(); }}};
    for (const Case& c : cases) {
        QAction* item = viewItem(window, QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr) << c.item;
        item->trigger();
        ConstantsWindow* shown = (app.*c.window)();
        EXPECT_TRUE(shown->isVisible()) << c.item;
        EXPECT_EQ(shown->windowTitle(), QString::fromLatin1(c.item));
        EXPECT_EQ(shown->findChild<QTableView*>()->model(), c.model(app)) << c.item;
    }
    // Counts by class name among the top-level widgets, hidden ones included, so the test can ask
    // whether a script window exists without calling scriptWindow().
    const auto scriptWindows = [] {
        int found = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            found += widget->inherits("ScriptingThingie") ? 1 : 0;
        return found;
    };
    EXPECT_EQ(scriptWindows(), 0) << "built before it was asked for";
    QAction* script = viewItem(window, QStringLiteral("Script"));
    ASSERT_NE(script, nullptr);
    script->trigger();
    EXPECT_TRUE(app.scriptWindow()->isVisible());
    EXPECT_EQ(scriptWindows(), 1);
}

// The style Tallyo runs with reads the extension icons only when drawn, and then they are the
// base style's own; every other icon comes as before.
TEST(TallyoApplication, TheStyleDefersTheExtensionIconsAndDrawsThemUnchanged)
{
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    ASSERT_NE(base, nullptr);
    // The reference and the wrapped style are separate instances of the same named style, which
    // keeps the comparison independent of the wrapper.
    DeferredIconStyle style(QStyleFactory::create(QApplication::style()->name()));
    // The OK button's icon stands for the icons that are not deferred.
    for (const QStyle::StandardPixmap icon : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                              QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
        const QIcon deferred = style.standardIcon(icon);
        const QIcon direct = base->standardIcon(icon);
        // A style may have no icon for a role, and deferring must not turn a null icon into a
        // non-null one.
        ASSERT_EQ(deferred.isNull(), direct.isNull()) << int(icon);
        for (const int size : {8, 16}) {
            EXPECT_EQ(deferred.pixmap(size).toImage(), direct.pixmap(size).toImage()) << int(icon) << " " << size;
            EXPECT_EQ(deferred.actualSize(QSize(size, size)), direct.actualSize(QSize(size, size)));
        }
    }
    delete base;
}

// What another start asks for: the keypad shown, in front, even after it was minimised or hidden.
TEST(TallyoApplication, BringingForwardShowsTheKeypadAgain)
{
    TestEnvironment::freshHome();
    TallyoApplication app;
    app.start();
    KeypadWindow* window = app.window();
    window->showMinimized();
    app.bringForward();
    // Qt counts a minimised window as visible, so the minimised state needs its own check. Hiding
    // it afterwards covers the other way the keypad can be out of sight.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    window->hide();
    app.bringForward();
    EXPECT_TRUE(window->isVisible());
}
