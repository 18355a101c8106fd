#include "SkinTestSupport.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QToolButton>

// The standard skin's tab row in a window as narrow as a new dock's: labels that can be read,
// tabs out of sight reached by the arrows (with the mouse and while dragging), and the keys that
// step through the dock's tabs.
namespace {

class SkinStandardTabsTest : public SkinFixture
{
public:
    static QList<KavelViewDataPtr> namedTabs(int count)
    {
        const QStringList labels = {"Applications", "Documents", "Internet", "Utilities", "Pictures", "Music",
                                    "Movies", "Downloads", "Projects", "Games", "Bookmarks", "Servers"};
        QList<KavelViewDataPtr> tabs;
        for (int i = 0; i < count; ++i)
            tabs << tabData(labels.at(i));
        return tabs;
    }

    KavelDocument* narrowDock(int tabCount)
    {
        KavelDocument* dock = newDock(namedTabs(tabCount));
        flush();
        windowOf(dock)->resize(375, windowOf(dock)->height());
        flush();
        return dock;
    }

    static QToolButton* arrow(KavelDocument* dock, const char* name)
    {
        return tabViewOf(dock)->findChild<QToolButton*>(QLatin1String(name));
    }

    static bool inSight(KavelDocument* dock, const QString& label)
    {
        TabView* tabs = tabViewOf(dock);
        return tabs->visibleTabArea().contains(tabs->tabRect(tabs->indexOfTabViewItem(tabItem(dock, label))));
    }

    // The key as the window delivers it: to the focused control, which passes on what it leaves.
    static void press(KavelDocument* dock, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "nothing in the dock takes the keyboard";
        ASSERT_EQ(focused->window(), windowOf(dock));
        QTest::keyClick(focused, key, modifiers);
    }
};

// With 5, 6 and 12 tabs every label shows its start, "+" and "info" whole, and every tab can be
// scrolled into sight and clicked.
TEST_F(SkinStandardTabsTest, EveryLabelShowsItsStartAndEveryTabCanBeReached)
{
    for (int count : {5, 6, 12}) {
        SCOPED_TRACE(std::to_string(count) + " tabs");
        KavelDocument* dock = narrowDock(count);
        TabView* tabs = tabViewOf(dock);
        ASSERT_LE(windowOf(dock)->width(), 380);
        QToolButton* right = arrow(dock, "TabScrollRight");
        ASSERT_NE(right, nullptr);
        for (int i = 0; i < tabs->numberOfTabViewItems(); ++i) {
            const QString label = tabs->tabViewItemAtIndex(i)->label();
            SCOPED_TRACE(label.toStdString());
            const QString shown = tabs->shownLabel(i, tabs->tabRect(i).width());
            EXPECT_TRUE(shown.startsWith(label.left(3))) << shown.toStdString();
            if (label == "+" || label == "info")
                EXPECT_EQ(shown, label);
            for (int step = 0; step < count && !inSight(dock, label); ++step)
                QTest::mouseClick(right, Qt::LeftButton);
            ASSERT_TRUE(inSight(dock, label));
            if (i < count) {
                clickTab(dock, label);
                EXPECT_EQ(tabs->selectedTabViewItem()->label(), label);
                EXPECT_EQ(dock->getWindowData()->getCurrentView(), i);
            }
        }
        clickTab(dock, "info");
        EXPECT_NE(sheetOf(dock), nullptr) << "the scrolled-to info tab opens the skin's settings";
        documents.clear();
        flush();
    }
}

// A tab dragged onto the right arrow scrolls the row until "info" comes into sight, and dropped
// there opens the tab's settings, as on a dock whose tabs all fit.
TEST_F(SkinStandardTabsTest, ADraggedTabScrollsTheRowOverAnArrowAndDropsOnInfo)
{
    KavelDocument* dock = narrowDock(12);
    TabView* tabs = tabViewOf(dock);
    ASSERT_TRUE(tabs->scrollsTabs());
    ASSERT_FALSE(inSight(dock, "info"));
    bool reached = false;
    drags.session->onDrag = [&](QWidget*, QMimeData* mime) {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        const QPoint over = arrow(dock, "TabScrollRight")->geometry().center();
        QDragEnterEvent enter(over, actions, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tabs, &enter);
        reached = QTest::qWaitFor([&] {
            QDragMoveEvent move(over, actions, mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(tabs, &move);
            return inSight(dock, "info");
        }, 20000);
        const QPoint at = tabs->tabRect(tabs->indexOfTabViewItem(tabItem(dock, "info"))).center();
        return ScriptedDragSession::dropOn(tabs, at, mime, actions);
    };
    const QPoint start = tabs->tabRect(0).center();
    QTest::mousePress(tabs, Qt::LeftButton, {}, start);
    QTest::mouseMove(tabs, start + QPoint(0, 6));
    EXPECT_TRUE(reached);
    ASSERT_EQ(drags.session->drags.size(), 1);
    EXPECT_NE(sheetOf(dock), nullptr) << "the tab's settings sheet";
    EXPECT_EQ(sheetMessage(dock), QString()) << "no question to delete the tab";
    EXPECT_EQ(dataLabels(dock).size(), 12) << "the tab stays";
}

// Ctrl+Tab and Ctrl+PgDn go to the next dock tab, Ctrl+Shift+Tab and Ctrl+PgUp to the previous,
// wrapping past "+" and "info", which act on a click only. They reach the tab view from the
// control that has the focus when the window becomes active.
TEST_F(SkinStandardTabsTest, TheKeysStepThroughTheDockTabsAndWrapPastTheFixedTabs)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B"), tabData("C")});
    flush();
    windowOf(dock)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(dock)));
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString selected;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, "B"},
        {Qt::Key_Tab, Qt::ControlModifier, "C"},
        {Qt::Key_Tab, Qt::ControlModifier, "A"},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "C"},
        {Qt::Key_PageUp, Qt::ControlModifier, "B"},
        {Qt::Key_PageDown, Qt::ControlModifier, "C"},
        {Qt::Key_PageDown, Qt::ControlModifier, "A"},
    };
    for (const auto& step : steps) {
        press(dock, step.key, step.modifiers);
        ASSERT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), step.selected);
        EXPECT_EQ(dock->getWindowData()->getCurrentView(), dataLabels(dock).indexOf(step.selected));
        EXPECT_NE(matrixOf(dock, step.selected), nullptr) << "the tab's buttons show";
        EXPECT_EQ(sheetOf(dock), nullptr) << "neither the add-tab nor the settings sheet";
    }
}

// A tab selected by key leaves the dock as a click on it does: the same tab remembered, the same
// window size, the same edited state.
TEST_F(SkinStandardTabsTest, SelectingATabByKeyIsSelectingItByClick)
{
    KavelViewDataPtr many = tabData("Many");
    for (int i = 0; i < 9; ++i)
        many->getItemData().append(fileItem(makeFile(QStringLiteral("f%1.txt").arg(i))));
    KavelDocument* clicked = newDock({tabData("A"), many});
    KavelDocument* keyed = newDock({tabData("A"), many->copy()});
    flush();
    clickTab(clicked, "Many");
    QTest::keyClick(tabViewOf(keyed), Qt::Key_PageDown, Qt::ControlModifier);
    flush();
    for (KavelDocument* dock : {clicked, keyed}) {
        EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Many");
        EXPECT_EQ(dock->getWindowData()->getCurrentView(), 1);
    }
    EXPECT_EQ(windowOf(keyed)->size(), windowOf(clicked)->size());
    EXPECT_EQ(keyed->isDocumentEdited(), clicked->isDocumentEdited());
    EXPECT_EQ(buttonTitles(matrixOf(keyed, "Many")), buttonTitles(matrixOf(clicked, "Many")));
}

} // namespace
