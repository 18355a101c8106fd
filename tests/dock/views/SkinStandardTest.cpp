/*
 * Sends mouse presses, resizes and scripted drags to docks in the standard skin, then compares the
 * tab row, the dock's data, its edited state and any sheet on its window. A drag test that wants a
 * drop calls dropOnTab before dragTab, because the drag runs inside the mouse move and looks up
 * its ending there. With no ending scripted, the tab counts as dragged off the window. The later
 * tests follow when a tab's view, its icons and its shown labels come into being, so the places
 * where they flush, wait or repaint matter.
 */
#include "SkinTestSupport.h"

#include "QtPrinters.h"

#include <QMimeData>
#include <QPointer>
#include <QTest>

namespace {

class SkinStandardTest : public SkinFixture
{
public:
    // Presses on a tab and moves the pointer by the offset with the button held.
    void dragTab(KavelDocument* dock, const QString& label, const QPoint& offset)
    {
        TabView* tabs = tabViewOf(dock);
        const QPoint start = tabs->tabRect(tabs->indexOfTabViewItem(tabItem(dock, label))).center();
        QTest::mousePress(tabs, Qt::LeftButton, {}, start);
        QTest::mouseMove(tabs, start + offset);
        // A drag takes over the mouse, so the release is sent only if none was recorded. Nothing
        // here empties the list: after one drag in a test, later calls send no release either.
        if (drags.session->drags.isEmpty())
            QTest::mouseRelease(tabs, Qt::LeftButton, {}, start + offset);
    }

    // Drops the drag on a tab of the same window.
    void dropOnTab(KavelDocument* dock, const QString& label)
    {
        // The tab's place is looked up when the drag runs, not when the handler is installed, so
        // it fits the row as it is then. The handler stays in place for later drags until another
        // replaces it.
        drags.session->onDrag = [this, dock, label](QWidget*, QMimeData* mime) {
            TabView* tabs = tabViewOf(dock);
            const QPoint at = tabs->tabRect(tabs->indexOfTabViewItem(tabItem(dock, label))).center();
            return ScriptedDragSession::dropOn(tabs, at, mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        };
    }

    // Looks at the shared drag pasteboard rather than at the dock: it tells whether a finished
    // drag left its object behind. The tests expect none whether the tab was deleted, moved or
    // kept.
    static bool pasteboardHoldsADockObject()
    {
        return !DragPasteboard::dragPasteboard().dataForType("KLDockPboardType").isEmpty();
    }
};

TEST_F(SkinStandardTest, APressThatMovesThreePointsOrLessSelectsTheTabAndDragsNothing)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B")});
    flush();
    // The offset (3, -3) is about 4.2 points long and still starts no drag, while (4, 0) below
    // does. The limit therefore holds for each axis by itself, not for the straight distance.
    dragTab(dock, "B", {3, -3});
    EXPECT_TRUE(drags.session->drags.isEmpty());
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "B");

    dragTab(dock, "A", {4, 0});
    ASSERT_EQ(drags.session->drags.size(), 1);
    EXPECT_EQ(drags.session->drags.first().source, tabViewOf(dock));
}

TEST_F(SkinStandardTest, DraggingATabOffTheWindowAsksBeforeDeletingIt)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B")});
    flush();
    // No drop is scripted, so no target takes the tab and the skin has to ask.
    dragTab(dock, "A", {4, 4});
    EXPECT_EQ(sheetMessage(dock), "Are you sure you wish to delete this tab?");
    EXPECT_EQ(Sheet::alertButtons(Sheet::attachedSheet(windowOf(dock))), QStringList({"OK", "Cancel"}));
    // The object is gone from the pasteboard while the question is still up, so the answer cannot
    // rely on finding the tab there.
    EXPECT_FALSE(pasteboardHoldsADockObject());
    answerSheet(dock, "Cancel");
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B"}));
    // Asking and cancelling must not mark the dock as edited; only the deletion below does.
    EXPECT_FALSE(dock->isDocumentEdited());

    dragTab(dock, "A", {4, 4});
    answerSheet(dock, "OK");
    flush();
    EXPECT_EQ(dataLabels(dock), QStringList({"B"}));
    // The orders close up after a deletion: B stood second and now has order 0.
    EXPECT_EQ(dataOrders(dock), QList<int>({0}));
    EXPECT_EQ(tabLabels(dock), QStringList({"B", "+", "info"}));
    EXPECT_TRUE(dock->isDocumentEdited());
    EXPECT_FALSE(pasteboardHoldsADockObject());
}

TEST_F(SkinStandardTest, TheOnlyTabIsNeverDeletedByDragging)
{
    KavelDocument* dock = newDock({tabData("A")});
    flush();
    dragTab(dock, "A", {4, 4});
    // The drag itself does start. What the last tab is spared is the question and the deletion
    // after it.
    EXPECT_EQ(drags.session->drags.size(), 1);
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
    EXPECT_EQ(dataLabels(dock), QStringList({"A"}));
    EXPECT_FALSE(pasteboardHoldsADockObject());
}

TEST_F(SkinStandardTest, DroppingATabOnAnotherTabMovesItThere)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B"), tabData("C")});
    flush();
    // This has to come before dragTab, whose mouse move runs the whole drag, drop included.
    dropOnTab(dock, "A");
    dragTab(dock, "C", {-6, 0});
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr) << "a drop on the dock keeps the tab";
    // C goes from index 2 to index 0, and A and B each move one place along. The data, its orders
    // and the tab row must all agree on that.
    EXPECT_EQ(dataLabels(dock), QStringList({"C", "A", "B"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0, 1, 2}));
    EXPECT_EQ(tabLabels(dock), QStringList({"C", "A", "B", "+", "info"}));
    EXPECT_FALSE(pasteboardHoldsADockObject());
}

TEST_F(SkinStandardTest, DroppingATabOnItselfOrOnThePlusTabChangesNothing)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B")});
    flush();
    // "B" is the dragged tab's own place, and "+" is a tab with no entry in the dock's data.
    // Neither may reorder anything or lead to the question about deleting.
    for (const char* target : {"B", "+"}) {
        SCOPED_TRACE(target);
        dropOnTab(dock, target);
        dragTab(dock, "B", {5, 0});
        EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
        EXPECT_EQ(dataLabels(dock), QStringList({"A", "B"}));
    }
    EXPECT_FALSE(dock->isDocumentEdited());
}

TEST_F(SkinStandardTest, TheFixedTabsCannotBeDragged)
{
    KavelDocument* dock = newDock({tabData("A")});
    flush();
    // Forty points is far past the drag limit. As no drag is recorded, dragTab also sends the
    // release, so a skin that opened the add-tab sheet on that release would be caught below.
    dragTab(dock, "+", {0, 40});
    dragTab(dock, "info", {0, 40});
    EXPECT_TRUE(drags.session->drags.isEmpty());
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr) << "no add-tab sheet after a drag over '+'";
}

TEST_F(SkinStandardTest, OnlyAResizeOfItsOwnWindowEditsTheDock)
{
    KavelDocument* dock = newDock({tabData("A")});
    flush();
    // A second top-level window in the same program gets the same kind of resize events, which the
    // dock must tell from those of its own window.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.resize(300, 150);
    EXPECT_FALSE(dock->isDocumentEdited());
    windowOf(dock)->resize(windowOf(dock)->width() + 85, windowOf(dock)->height());
    EXPECT_TRUE(dock->isDocumentEdited());
}

TEST_F(SkinStandardTest, TheWindowRefusesToZoom)
{
    KavelDocument* dock = newDock({tabData("A")});
    flush();
    // The state is set from code, which needs no button, so the skin must undo it when the change
    // is reported. The flush delivers what was posted before the check.
    windowOf(dock)->setWindowState(Qt::WindowMaximized);
    flush();
    EXPECT_FALSE(windowOf(dock)->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(windowOf(dock)->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// A dock of many tabs opens as fast as one of a single tab: a tab's view is made when the tab is
// first shown, and only once until something changes what it shows.
TEST_F(SkinStandardTest, ATabsViewIsMadeWhenFirstSelectedAndOnce)
{
    QList<KavelViewDataPtr> tabs;
    for (const char* label : {"One", "Two", "Three"}) {
        KavelViewDataPtr tab = tabData(label);
        tab->getItemData().append(fileItem(makeFile(QString(label) + ".txt")));
        tabs.append(tab);
    }
    KavelDocument* dock = newDock(tabs);
    // The first tab is the one shown on opening, so its view exists. The other two have their tab
    // items but no view yet.
    EXPECT_NE(tabItem(dock, "One")->view(), nullptr);
    EXPECT_EQ(tabItem(dock, "Two")->view(), nullptr);
    EXPECT_EQ(tabItem(dock, "Three")->view(), nullptr);

    clickTab(dock, "Two");
    ASSERT_NE(matrixOf(dock, "Two"), nullptr);
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Two")), QStringList{"Two"});
    EXPECT_EQ(tabItem(dock, "Three")->view(), nullptr);

    // Once the window has settled to its tabs' size, showing a tab again does not rebuild it.
    // (The window system reports the resizes a little later.)
    for (int settle = 0; settle < 2; ++settle) {
        // Two rounds over two tabs with 20 ms each give late resize reports at least 80 ms to
        // arrive. Pointers taken earlier could belong to views that such a resize still replaces.
        for (const char* label : {"One", "Two"}) {
            clickTab(dock, label);
            QTest::qWait(20);
        }
    }
    // A QPointer turns null when its object is destroyed, so a matrix rebuilt at the same address
    // cannot pass for the old one.
    const QPointer<ButtonMatrix> one = matrixOf(dock, "One");
    const QPointer<ButtonMatrix> two = matrixOf(dock, "Two");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    for (const char* label : {"One", "Two"}) {
        clickTab(dock, label);
        QTest::qWait(20);
    }
    EXPECT_EQ(matrixOf(dock, "One"), one.data());
    EXPECT_EQ(matrixOf(dock, "Two"), two.data());
    EXPECT_FALSE(one.isNull());
    EXPECT_FALSE(two.isNull());
    EXPECT_EQ(tabItem(dock, "Three")->view(), nullptr);

    // A link added to a tab never shown is there when the tab is.
    ASSERT_NE(viewOf(dock, "Three"), nullptr);
    // The tab's controller exists before its view does, so a link can be added while there is
    // nothing to show it. Adding must change the data without making the view, as the next line
    // checks.
    viewOf(dock, "Three")->addWebLink("http://www.example.org/index.html", "example.org/index.html", false);
    EXPECT_EQ(tabItem(dock, "Three")->view(), nullptr);
    clickTab(dock, "Three");
    ASSERT_NE(matrixOf(dock, "Three"), nullptr);
    // The button's title loses the ending: "example.org/index.html" becomes "example.org/index".
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Three")), QStringList({"Three", "example.org/index"}));
}

// A tab longer than its window looks at the files of the buttons in sight before the first paint
// and at the others right after it: every button ends with its file's icon.
TEST_F(SkinStandardTest, ButtonsOutOfSightGetTheirFileIconsAfterTheFirstPaint)
{
    KavelViewDataPtr tab = tabData("Long");
    for (int i = 0; i < 60; ++i)
        tab->getItemData().append(fileItem(makeFile(QStringLiteral("file%1.txt").arg(i))));
    KavelDocument* dock = newDock({tab});
    ButtonMatrix* matrix = matrixOf(dock, "Long");
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(buttonTitles(matrix).size(), 60);
    // These cells are taken before the paint and polled after it, so the wait below counts on the
    // matrix keeping its cells.
    const QList<ButtonCell*> cells = matrix->cells();
    EXPECT_FALSE(cells.first()->image().isNull()) << "a button in sight has its icon before the paint";

    // repaint() paints before it returns, which makes this the first paint the later icons wait
    // for. The loop then allows up to 50 times 10 ms for the last button.
    matrix->repaint();
    for (int wait = 0; wait < 50 && cells.at(59)->image().isNull(); ++wait)
        QTest::qWait(10);
    for (ButtonCell* cell : matrix->cells()) {
        // Transparent cells are free places without a file, so they have no icon to expect.
        if (!cell->isTransparent())
            EXPECT_FALSE(cell->image().isNull()) << cell->title().toStdString();
    }
}

// Long labels are cut at their end, never in their middle, and show whole in the tooltip.
TEST_F(SkinStandardTest, LongLabelsKeepTheirStartAndShowWholeInTheTooltip)
{
    KavelViewDataPtr tab = tabData("Links");
    KavelDocument* dock = newDock({tab});
    ViewController* view = viewOf(dock, "Links");
    ASSERT_NE(view, nullptr);
    view->addWebLink("http://www.example.org/index.html", "example.org/index.html", false);
    view->addEmailLink("mailto:someone@example.com", "someone@example.com", std::nullopt, false, false);
    ButtonMatrix* matrix = matrixOf(dock, "Links");
    ASSERT_NE(matrix, nullptr);
    // The index is the order in which the links were added. It serves both as the place in cells()
    // and as the column in row 0, so both links must fit into the first row.
    const struct
    {
        int index;
        QString label;
        QString shownStart;
    } cases[] = {{0, "example.org/index", "example."}, {1, "someone@example.com", "someone"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        ButtonCell* cell = matrix->cells().at(c.index);
        EXPECT_EQ(cell->title(), c.label);
        EXPECT_EQ(cell->toolTip(), c.label);
        // shownTitle gives the lines as drawn within the cell's frame. Checking the start of the
        // first line lets the cut fall anywhere after it, whatever the font's width.
        const QStringList shown = cell->shownTitle(matrix->cellFrame(0, c.index), matrix);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.first().startsWith(c.shownStart)) << shown.join("|").toStdString();
    }
}

} // namespace
