/*
 * Opens docks in a small skin defined here, whose matrix of buttons stands for the tabs, and
 * checks clicks, drags out of the matrix, drops onto it and the info target beside it. The skin
 * selects a tab when the matrix signals a switch and loads the buttons anew whenever tabs are
 * created, deleted or reordered, so matrix, tab view and dock data should agree after each step.
 * Requests for panels and settings are recorded instead of carried out. Drops are scripted before
 * the press that starts the drag, and the verdict left on the pasteboard shows whether the source
 * may remove what it dragged.
 */
#include "SkinTestSupport.h"

#include "ArchiveWriter.h"
#include "KavelInfoButtonView.h"
#include "KavelSkinController.h"
#include "KavelTabButtonMatrix.h"
#include "QtPrinters.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace {

// A skin of the tests' own that shows its tabs by a tab-button matrix beside a tab view and has
// an info target, as the edge-panel skins do. It loads its buttons again after every change of
// the tabs and records what the matrix and the info target ask of it.
class MatrixSkin final : public KavelSkinController
{
public:
    MatrixSkin() : KavelSkinController(QStringLiteral("MatrixSkin")) {}

    // Both widgets are children of the dock window and go with it. They are null until loadWindow
    // has run.
    KavelTabButtonMatrix* matrix = nullptr;
    KavelInfoButtonView* info = nullptr;
    QList<bool> panelOpenCalls;
    QStringList tabSheets;
    QStringList itemSheets;
    int skinSheets = 0;

    // These overrides just record. No settings sheet opens from them, so any sheet a test finds on
    // the window is an alert.
    void setPanelOpen(bool open) override { panelOpenCalls << open; }
    void openTabDataPref(const KavelViewDataPtr& tab) override { tabSheets << tab->getLabel(); }
    void openItemDataPref(const KavelItemDataPtr& item) override { itemSheets << item->getRawLink(); }
    void openSkinDataPref(QObject*) override { ++skinSheets; }

    void deleteTabData(const KavelViewDataPtr& tab) override
    {
        // The base class removes the tab first, and the buttons are then read from the tabs that
        // are left. In the other order the deleted tab would keep its button.
        KavelSkinController::deleteTabData(tab);
        loadButtons();
    }
    void updateTabOrder(const KavelViewDataPtr& tab, qint32 index) override
    {
        KavelSkinController::updateTabOrder(tab, index);
        loadButtons();
    }

    void loadButtons()
    {
        // Tabs can be reported before both parts of the window are in place, and there is nothing
        // to load then. Four places are asked for, so three tabs leave one free, and the selected
        // item tells the matrix which button to mark.
        if (matrix && tabView())
            matrix->loadTabItems(tabView()->tabViewItems(), 4, tabView()->selectedTabViewItem());
    }

protected:
    void loadWindow() override
    {
        auto* dockWindow = new QWidget;
        dockWindow->resize(420, 300);
        auto* layout = new QHBoxLayout(dockWindow);
        auto* side = new QVBoxLayout;
        matrix = new KavelTabButtonMatrix(dockWindow);
        // With 30 points of height and a gap of 5, rows start 35 points apart. A move of 6 points
        // from a button's centre, 15 points from its edge, therefore stays on the same button.
        matrix->setCellSize(QSizeF(80, 30));
        matrix->setIntercellSpacing(QSizeF(0, 5));
        info = new KavelInfoButtonView(dockWindow);
        side->addWidget(matrix);
        side->addWidget(info);
        side->addStretch();
        layout->addLayout(side);
        auto* tabs = new TabView(dockWindow);
        layout->addWidget(tabs, 1);
        setWindow(dockWindow);
        setTabView(tabs);
        connect(matrix, &KavelTabButtonMatrix::switchViews, this, [this](ButtonCell* cell) {
            // A free place has no tab item, so a switch signalled for one selects nothing.
            if (TabViewItem* item = matrix->tabItemOf(cell))
                tabView()->selectTabViewItem(item);
        });
    }
    void windowDidLoad() override
    {
        KavelSkinController::windowDidLoad();
        // The controllers are set before the buttons are loaded, so the matrix knows its skin by
        // the time it has buttons to press.
        matrix->setController(this);
        info->setController(this);
        loadButtons();
    }
    void didCreateTab(TabViewItem*) override { loadButtons(); }
};

class TabButtonMatrixTest : public SkinFixture
{
public:
    // The skin is made and attached by hand instead of through makeWindowControllers, which gives
    // the test a pointer of its own class. It gets the data before it joins the document, and the
    // window is shown last.
    MatrixSkin* openDock(const QList<KavelViewDataPtr>& tabs)
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(QStringLiteral("MatrixSkin"));
        document->setWindowData(data);
        auto* skin = new MatrixSkin;
        skin->initWithData(document->getWindowData());
        document->addWindowController(skin);
        skin->setDocument(document.get());
        document->showWindows();
        // Points to the newest dock. A test that opens one for each case checks the latest, while
        // the earlier ones stay open in documents until the test ends.
        dock = document.get();
        documents.push_back(std::move(document));
        flush();
        return skin;
    }

    QPoint buttonCentre(MatrixSkin* skin, int row) const { return skin->matrix->cellFrame(row, 0).center(); }

    // Presses on a button and moves the pointer by the offset with the button held.
    void pressAndMove(MatrixSkin* skin, int row, const QPoint& offset)
    {
        // The release is sent every time, even after a drag, so these tests also show that a
        // release following a drag switches nothing. The centre is taken once, before a drop can
        // reorder the buttons.
        const QPoint start = buttonCentre(skin, row);
        QTest::mousePress(skin->matrix, Qt::LeftButton, {}, start);
        QTest::mouseMove(skin->matrix, start + offset);
        QTest::mouseRelease(skin->matrix, Qt::LeftButton, {}, start + offset);
    }

    // Shows free places as "-" where the fixture's function of this name leaves them out, so a
    // test sees each button's row as well as its title.
    static QStringList buttonTitles(KavelTabButtonMatrix* matrix)
    {
        QStringList titles;
        for (ButtonCell* cell : matrix->cells())
            titles << (cell->isTransparent() ? QStringLiteral("-") : cell->title());
        return titles;
    }

    KavelDocument* dock = nullptr;
};

TEST_F(TabButtonMatrixTest, AClickSwitchesOnReleaseAndAMoveOfFourPointsStartsATabDragInstead)
{
    MatrixSkin* skin = openDock({tabData("A"), tabData("B"), tabData("C")});
    EXPECT_EQ(buttonTitles(skin->matrix), QStringList({"A", "B", "C", "-"}));
    int switches = 0;
    // This connection just counts. The one made in loadWindow does the selecting, so a count of 1
    // together with B selected shows that both ran once for the click.
    QObject::connect(skin->matrix, &KavelTabButtonMatrix::switchViews, [&switches](ButtonCell*) { ++switches; });

    const QPoint b = buttonCentre(skin, 1);
    QTest::mousePress(skin->matrix, Qt::LeftButton, {}, b);
    EXPECT_EQ(switches, 0) << "nothing happens on press";
    // Three points on each axis is below the limit of four, so this still counts as a click when
    // the button is released.
    QTest::mouseMove(skin->matrix, b + QPoint(3, -3));
    QTest::mouseRelease(skin->matrix, Qt::LeftButton, {}, b + QPoint(3, -3));
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "B");
    EXPECT_EQ(skin->matrix->selectedCell(), skin->matrix->cellAt(1, 0));
    EXPECT_TRUE(skin->matrix->cellAt(1, 0)->isHighlighted());
    EXPECT_FALSE(skin->matrix->cellAt(0, 0)->isHighlighted()) << "the earlier highlight goes";
    EXPECT_TRUE(drags.session->drags.isEmpty());

    // A release over a free place, and a press that moves four points, switch nothing.
    QTest::mouseClick(skin->matrix, Qt::LeftButton, {}, buttonCentre(skin, 3));
    // Four points on one axis is enough for a drag. The count below covers this and the click on
    // the free place together: it stays at 1.
    pressAndMove(skin, 2, {0, 4});
    EXPECT_EQ(switches, 1);
    ASSERT_EQ(drags.session->drags.size(), 1);
    EXPECT_EQ(drags.session->drags.first().source, skin->matrix);
    EXPECT_EQ(drags.session->drags.first().operationMask, 15);
    // C was pressed, but the drag took the place of the switch, so B is still selected.
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "B");
}

TEST_F(TabButtonMatrixTest, DraggingAButtonOffTheWindowDeletesTheTabOnlyAfterOk)
{
    MatrixSkin* skin = openDock({tabData("A"), tabData("B")});
    // Nothing is scripted to take the drop, so the tab counts as dragged off the window.
    pressAndMove(skin, 0, {6, 6});
    EXPECT_EQ(sheetMessage(dock), "Are you sure you wish to delete this tab?");
    EXPECT_EQ(Sheet::alertButtons(Sheet::attachedSheet(windowOf(dock))), QStringList({"OK", "Cancel"}));
    EXPECT_EQ(skin->panelOpenCalls, QList<bool>({true})) << "the panel stays out while asking";
    EXPECT_TRUE(DragPasteboard::dragPasteboard().dataForType("KLDockPboardType").isEmpty());
    answerSheet(dock, "Cancel");
    // Each question opens the panel once and the answer closes it once. A missing second call
    // would leave the panel out after the sheet has gone.
    EXPECT_EQ(skin->panelOpenCalls, QList<bool>({true, false}));
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "B"}));
    EXPECT_FALSE(dock->isDocumentEdited());

    pressAndMove(skin, 0, {6, 6});
    answerSheet(dock, "OK");
    flush();
    EXPECT_EQ(dataLabels(dock), QStringList({"B"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0}));
    // The buttons are loaded again after the deletion: B moves up to row 0 and the matrix keeps
    // its four places.
    EXPECT_EQ(buttonTitles(skin->matrix), QStringList({"B", "-", "-", "-"}));
    EXPECT_TRUE(dock->isDocumentEdited());

    // The last tab is never deleted and nobody is asked.
    pressAndMove(skin, 0, {6, 6});
    // Row 0 holds B by now, the one tab left. The earlier sheets were answered, so one found here
    // would come from this drag.
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
    EXPECT_EQ(dataLabels(dock), QStringList({"B"}));
}

TEST_F(TabButtonMatrixTest, ATabDroppedOnAButtonOfItsOwnMatrixMovesThereAndIsNotDeleted)
{
    // from and to are rows of the matrix. order is the expected result in the data and on the
    // buttons alike, and selected is the tab expected to be chosen afterwards.
    struct Case
    {
        const char* name;
        int from;
        int to;
        QStringList order;
        QString selected;
    };
    // The target row is the index the tab ends at once it has been taken out. Moving A from 0 to 1
    // leaves B, C and puts A at 1, which gives B, A, C. Moving C from 2 to 0 gives C, A, B.
    const Case cases[] = {
        {"onto the first button", 2, 0, {"C", "A", "B"}, "C"},
        {"onto a later button", 0, 1, {"B", "A", "C"}, "A"},
        {"onto itself", 1, 1, {"A", "B", "C"}, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixSkin* skin = openDock({tabData("A"), tabData("B"), tabData("C")});
        dropNextDragOn(skin->matrix, buttonCentre(skin, c.to));
        pressAndMove(skin, c.from, {0, 6});
        // The matrix is both source and target here. This verdict keeps the source from asking
        // about deletion, which is why no sheet may be up.
        EXPECT_EQ(verdict, "Don't Delete");
        EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
        EXPECT_EQ(dataLabels(dock), c.order);
        EXPECT_EQ(dataOrders(dock), QList<int>({0, 1, 2}));
        EXPECT_EQ(buttonTitles(skin->matrix).mid(0, 3), c.order);
        // The moved tab ends up selected even when it lands on its own button: B is chosen
        // although the dock opened with A.
        EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), c.selected);
        EXPECT_EQ(skin->matrix->selectedCell(), skin->matrix->cellAt(c.to, 0));
    }
}

TEST_F(TabButtonMatrixTest, DropsOnButtonsGoToThatButtonsTab)
{
    const QString file = makeFile("notes.txt");
    const KavelItemDataPtr item = fileItem(makeFile("letter.txt"));
    enum Source { OtherDock, ViewOfA, Desktop };
    struct Case
    {
        const char* name;
        Source source;
        ArchiveObjectPtr dragged; // nullptr: the file from the desktop
        int row;
        QStringList tabs;
        QString verdict; // empty: as the receiving tab decided
    };
    // Rows 0 and 1 are the buttons of A and B, and row 3 is a free place. An empty verdict is not
    // compared directly, but the check against the receiving tab at the end of the loop still
    // covers it for dock drags.
    const Case cases[] = {
        {"a tab from another dock is copied here", OtherDock, tabData("D"), 1, {"A", "B", "D"}, "Don't Delete"},
        {"a tab whose label is taken is refused", OtherDock, tabData("B"), 0, {"A", "B"}, "Don't Delete"},
        {"an item on its own tab's button stays", ViewOfA, item, 0, {"A", "B"}, "Don't Delete"},
        {"an item on another tab's button moves", ViewOfA, item, 1, {"A", "B"}, QString()},
        {"an item beside the buttons stays", ViewOfA, item, 3, {"A", "B"}, "Don't Delete"},
        {"a file from the desktop joins the tab", Desktop, nullptr, 1, {"A", "B"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavelViewDataPtr a = tabData("A");
        // Each dock gets its own copy, so what one case does to its tab cannot change the item the
        // next case drags.
        a->getItemData().append(item->copy());
        MatrixSkin* skin = openDock({a, tabData("B")});
        // A is the first tab, so its view is made on opening. The cases that drag an item out of A
        // need that view's matrix as the source.
        QWidget* aView = tabItem(dock, "A")->view();
        ASSERT_NE(aView, nullptr);
        QWidget elsewhere;
        const QPoint at = buttonCentre(skin, c.row);
        if (c.source == Desktop) {
            // Declaring no types and no owner clears away what an earlier case left, so the drop
            // looks like one from another program.
            DragPasteboard::dragPasteboard().declareTypes({}, nullptr);
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(file)});
            ScriptedDragSession::dropOn(skin->matrix, at, &mime, Qt::CopyAction);
            EXPECT_EQ(itemLabels(dock->getWindowData()->getTabData().at(1)), QStringList({"notes"}));
            // A desktop drop has no dock verdict to check, and its dragged object is null, so it
            // must leave before dragObject would archive it.
            continue;
        }
        QWidget* source = c.source == OtherDock ? &elsewhere : aView->findChild<ButtonMatrix*>();
        ASSERT_NE(source, nullptr);
        dragObject(source, c.dragged, "A", skin->matrix, at);
        if (!c.verdict.isEmpty())
            EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(dataLabels(dock), c.tabs);
        // Two tabs after a drag from another dock means the tab was refused, which happens just
        // for the label B that is already taken. The user has to be told why.
        if (c.tabs.size() == 2 && c.source == OtherDock)
            EXPECT_EQ(sheetMessage(dock), "That tab label is already in use.");
        const QList<KavelViewDataPtr>& tabs = dock->getWindowData()->getTabData();
        EXPECT_EQ(itemLabels(tabs.at(0)), QStringList({"letter"})) << "the target never removes from the source";
        // The source removes the item exactly when another tab took it.
        const bool taken = itemLabels(tabs.at(1)).contains("letter");
        // Compared both ways: "Local Delete" without a taker would lose the item, and a taker
        // without "Local Delete" would leave it in both tabs.
        EXPECT_EQ(verdict == "Local Delete", taken);
        // Just the item dragged from A's view onto row 1, B's button, may arrive in B.
        if (c.row != 1 || c.source != ViewOfA)
            EXPECT_FALSE(taken);
    }
}

TEST_F(TabButtonMatrixTest, HoveringHighlightsTheButtonAndAsksAnotherProgramForCopyWhenOffered)
{
    MatrixSkin* skin = openDock({tabData("A"), tabData("B")});
    QMimeData mime;
    mime.setText("some words");
    // With nothing declared on the dock pasteboard, the drag counts as coming from another
    // program.
    DragPasteboard::dragPasteboard().declareTypes({}, nullptr);
    struct Case
    {
        const char* name;
        QPoint at;
        Qt::DropActions offered;
        Qt::DropAction answered;
        bool bHighlighted;
    };
    const QPoint b = buttonCentre(skin, 1);
    // The cases that highlight B come first, so the free place that follows also shows that the
    // highlight goes away again. The drag is accepted in each case, even where no button lies
    // under the pointer.
    const Case cases[] = {
        {"copy alone", b, Qt::CopyAction, Qt::CopyAction, true},
        {"copy or move: another program is told copy, so it keeps what it dragged", b,
         Qt::CopyAction | Qt::MoveAction, Qt::CopyAction, true},
        {"move alone", b, Qt::MoveAction, Qt::MoveAction, true},
        {"over a free place", buttonCentre(skin, 3), Qt::CopyAction, Qt::CopyAction, false},
        {"on the top edge", QPoint(b.x(), 0), Qt::CopyAction, Qt::CopyAction, false},
    };
    // A is selected and B is the one hovered, so clearing the hover highlight can be told apart
    // from losing the mark on the selected button.
    ButtonCell* selected = skin->matrix->selectedCell();
    ASSERT_EQ(selected, skin->matrix->cellAt(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDragEnterEvent move(c.at, c.offered, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(skin->matrix, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), c.answered);
        EXPECT_EQ(skin->matrix->cellAt(1, 0)->isHighlighted(), c.bHighlighted);
        EXPECT_TRUE(selected->isHighlighted()) << "the selected button keeps its highlight";
    }
    // The last case left B without its highlight, so the pointer enters it once more to give the
    // leave event something to clear.
    QDragEnterEvent move(b, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(skin->matrix, &move);
    EXPECT_TRUE(skin->matrix->cellAt(1, 0)->isHighlighted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(skin->matrix, &leave);
    EXPECT_FALSE(skin->matrix->cellAt(1, 0)->isHighlighted());
}

TEST_F(TabButtonMatrixTest, TheInfoTargetOpensTheSheetOfWhatIsDroppedAndKeepsItAtTheSource)
{
    MatrixSkin* skin = openDock({tabData("A"), tabData("B")});
    QWidget elsewhere;
    const QPoint at = skin->info->rect().center();

    // While a dock drag hovers the button shows pressed.
    QMimeData mime;
    // The content is no real archive. Hovering goes by the type alone, so the button must show
    // pressed without the object being read.
    mime.setData(DragPasteboard::mimeTypeFor("KLDockPboardType"), "x");
    QDragEnterEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(skin->info, &move);
    EXPECT_TRUE(skin->info->infoButton()->isDown());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(skin->info, &leave);
    EXPECT_FALSE(skin->info->infoButton()->isDown());

    dragObject(&elsewhere, tabData("B"), "B", skin->info, at);
    EXPECT_EQ(skin->tabSheets, QStringList({"B"}));
    // The drag began with "Delete", so the info target itself must change the verdict. Otherwise
    // the source would remove a tab whose settings were merely opened.
    EXPECT_EQ(verdict, "Don't Delete");
    dragObject(&elsewhere, fileItem("/tmp/x.txt"), "A", skin->info, at);
    // Items are recorded by their path rather than by their label, which would be "x".
    EXPECT_EQ(skin->itemSheets, QStringList({"/tmp/x.txt"}));
    EXPECT_EQ(verdict, "Don't Delete");
    EXPECT_FALSE(skin->info->infoButton()->isDown());

    // Bytes that are no dock object open nothing, and the source still keeps them.
    DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
    // Declared by hand because dragObject archives a real object, and here the bytes must not be
    // an archive.
    pasteboard.declareTypes({"KLDockPboardType", "KLDockInfo"}, &elsewhere);
    pasteboard.setData("not an archive", "KLDockPboardType");
    pasteboard.setString("Delete", "KLDockInfo");
    dropNextDragOn(skin->info, at);
    pasteboard.runDrag(&elsewhere, QPixmap(8, 8), {}, 15);
    EXPECT_EQ(verdict, "Don't Delete");
    // One tab sheet and one item sheet from the drops above make 2, so the unreadable bytes added
    // none.
    EXPECT_EQ(skin->tabSheets.size() + skin->itemSheets.size(), 2);

    // A click on the button asks for the skin's settings.
    QTest::mouseClick(skin->info->infoButton(), Qt::LeftButton);
    EXPECT_EQ(skin->skinSheets, 1);
}

} // namespace
