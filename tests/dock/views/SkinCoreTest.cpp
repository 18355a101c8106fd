/*
 * Exercises the tab handling behind a dock window: adding, moving, deleting, selecting and
 * rebuilding tabs. A test gets its document from newDock, acts through skinOf, clickTab or a
 * posted notification, and then compares the tab view, the stored tab data and the edited flag,
 * which have to agree. The tab view ends in two entries, "+" and "info", that have no stored data,
 * so tabLabels is two longer than dataLabels. Queued work needs flush() before its results can be
 * read, and the fakes count the save panels and sounds the dock asked for.
 */
#include "SkinTestSupport.h"
#include "KavelNotifications.h"

#include "NotificationCenter.h"
#include "QtPrinters.h"
#include "UserDefaults.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

using SkinCoreTest = SkinFixture;

TEST_F(SkinCoreTest, ADockWithoutTabsOpensWithAnAppsTabAndCountsAsEdited)
{
    // No tabs are passed, so the Apps tab is the dock's own addition and counts as an unsaved
    // change. Supplied tabs, as in the next test, do not.
    KavelDocument* dock = newDock();
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "+", "info"}));
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps"}));
    EXPECT_EQ(dock->getWindowData()->getTabData().first()->getType(), "Flinger");
    EXPECT_NE(viewOf(dock, "Apps"), nullptr);
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Apps");
    EXPECT_TRUE(dock->isDocumentEdited());
    EXPECT_TRUE(windowOf(dock)->isWindowModified());
    // The new dock asks where to keep itself once its window is up.
    EXPECT_EQ(panels.fake->savePanelRuns, 0);
    flush();
    EXPECT_EQ(panels.fake->savePanelRuns, 1);
}

TEST_F(SkinCoreTest, ADockWithTabsOpensUnedited)
{
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Docs")});
    flush();
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Docs", "+", "info"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0, 1}));
    EXPECT_FALSE(dock->isDocumentEdited());
    EXPECT_EQ(panels.fake->savePanelRuns, 0);
}

TEST_F(SkinCoreTest, AddingATabWhoseLabelIsTakenChangesNothing)
{
    KavelDocument* dock = newDock({tabData("Apps")});
    flush();
    // The refused tab must leave no trace in the data, the edited flag or the beep count. The
    // later add with a free label gives one beep, so the sound tells the two outcomes apart.
    skinOf(dock)->addTabData(tabData("Apps"));
    EXPECT_EQ(sheetMessage(dock), "That tab label is already in use.");
    EXPECT_EQ(Sheet::alertButtons(Sheet::attachedSheet(windowOf(dock))), QStringList({"OK"}));
    answerSheet(dock, "OK");
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps"}));
    EXPECT_FALSE(dock->isDocumentEdited());
    EXPECT_EQ(sounds.recorder->count("beep"), 0);

    skinOf(dock)->addTabData(tabData("Docs"));
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Docs", "+", "info"}));
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Docs"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0, 1}));
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Docs");
    EXPECT_EQ(sounds.recorder->count("beep"), 1);
    EXPECT_TRUE(dock->isDocumentEdited());
}

TEST_F(SkinCoreTest, ThePlusTabOpensTheAddTabSheetWhichRefusesATakenLabelSilently)
{
    KavelDocument* dock = newDock({tabData("Apps")});
    flush();
    clickTab(dock, "+");
    // The sheet and its field are read again after Add has closed it, so the test relies on the
    // dialog being hidden rather than destroyed.
    QDialog* sheet = Sheet::attachedSheet(windowOf(dock));
    ASSERT_NE(sheet, nullptr);
    auto* field = sheet->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Untitled");
    QPushButton* add = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->text() == "Add")
            add = button;
    }
    ASSERT_NE(add, nullptr);

    // The same sheet must stay attached, with no alert in its place. The final beep count of 1
    // covers both clicks on Add, so this one made no sound.
    field->setText("Apps");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), sheet);
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps"}));

    field->setText("Web");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Web", "+", "info"}));
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Web");
    EXPECT_EQ(field->text(), "Untitled");
    EXPECT_EQ(sounds.recorder->count("beep"), 1);
    EXPECT_TRUE(dock->isDocumentEdited());
}

TEST_F(SkinCoreTest, MovingATabToTheFrontRenumbersEveryTab)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B"), tabData("C")});
    // Held so that the checks can tell the dock's own object from the copy handed in: the moved
    // tab must still be this object, and its view must still refer to it.
    const KavelViewDataPtr c = dock->getWindowData()->getTabData().at(2);
    // The drop targets hand over a copy; the tab is found by its label.
    skinOf(dock)->updateTabOrder(c->copy(), 0);
    EXPECT_EQ(dataLabels(dock), QStringList({"C", "A", "B"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0, 1, 2}));
    EXPECT_EQ(dock->getWindowData()->getTabData().first(), c);
    EXPECT_EQ(tabLabels(dock), QStringList({"C", "A", "B", "+", "info"}));
    EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "C");
    EXPECT_EQ(viewOf(dock, "C")->getData(), c);
    EXPECT_TRUE(dock->isDocumentEdited());
}

TEST_F(SkinCoreTest, DeletingATabRemovesItsDataAndRenumbers)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B"), tabData("C")});
    // A QPointer becomes null when its object is destroyed, so it shows whether the deleted tab's
    // controller went too and not just its label.
    QPointer<QObject> controller = tabItem(dock, "B")->identifier();
    skinOf(dock)->deleteTabData(tabData("B"));
    flush();
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "C"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0, 1}));
    EXPECT_EQ(tabLabels(dock), QStringList({"A", "C", "+", "info"}));
    EXPECT_TRUE(controller.isNull());
}

TEST_F(SkinCoreTest, ATabWithoutItsViewPlugInKeepsItsPlaceAndData)
{
    // The Scribbler tab has no view controller, yet it takes its place among the labels. Code that
    // walks the tabs has to cope with such an entry.
    KavelDocument* dock = newDock({tabData("A"), tabData("Notes", "Scribbler"), tabData("C")});
    const KavelViewDataPtr notes = dock->getWindowData()->getTabData().at(1);
    EXPECT_EQ(tabLabels(dock), QStringList({"A", "Notes", "C", "+", "info"}));
    EXPECT_EQ(viewOf(dock, "Notes"), nullptr);

    // Deleting and moving other tabs must not touch the placeholder's data.
    skinOf(dock)->deleteTabData(tabData("C"));
    EXPECT_EQ(dataLabels(dock), QStringList({"A", "Notes"}));
    // With C gone the list is A, Notes, so moving A to index 1 gives Notes, A. The object now at
    // index 0 must be the one held in notes.
    skinOf(dock)->updateTabOrder(tabData("A"), 1);
    EXPECT_EQ(dataLabels(dock), QStringList({"Notes", "A"}));
    EXPECT_EQ(tabLabels(dock), QStringList({"Notes", "A", "+", "info"}));
    EXPECT_EQ(dock->getWindowData()->getTabData().first(), notes);
    EXPECT_EQ(notes->getType(), "Scribbler");
}

TEST_F(SkinCoreTest, NeedToSaveAboutAnotherWindowIsIgnored)
{
    KavelDocument* first = newDock({tabData("A")});
    KavelDocument* second = newDock({tabData("B")});
    flush();
    ASSERT_FALSE(first->isDocumentEdited());
    ASSERT_FALSE(second->isDocumentEdited());
    // The window sent with the notification says whose contents changed. Each dock has to compare
    // it with its own window before it marks itself edited.
    NotificationCenter::defaultCenter().postNotification(KavelNotifications::NeedToSave, windowOf(first));
    EXPECT_TRUE(first->isDocumentEdited());
    EXPECT_TRUE(windowOf(first)->isWindowModified());
    EXPECT_FALSE(second->isDocumentEdited());
    EXPECT_FALSE(windowOf(second)->isWindowModified());
}

TEST_F(SkinCoreTest, AFreshTabIsNotRebuiltWhenShownAgainButEveryTabIsAfterAResize)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B")});
    flush();
    // Views built before the window had its final size fit it once more when first shown.
    for (const char* label : {"B", "A", "B", "A"})
        clickTab(dock, label);
    flush();
    // A rebuild replaces the button matrix, which nulls these pointers. They are taken after the
    // loop above, when both tabs have already had their late fit.
    QPointer<ButtonMatrix> a = matrixOf(dock, "A");
    clickTab(dock, "B");
    QPointer<ButtonMatrix> b = matrixOf(dock, "B");
    clickTab(dock, "A");
    flush();
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(matrixOf(dock, "A"), a);

    windowOf(dock)->resize(windowOf(dock)->width() + 90, windowOf(dock)->height() + 40);
    flush();
    EXPECT_TRUE(a.isNull()) << "the shown tab is rebuilt for its new size";
    EXPECT_FALSE(b.isNull()) << "a hidden tab waits until it is shown";
    clickTab(dock, "B");
    flush();
    EXPECT_TRUE(b.isNull());
    EXPECT_NE(matrixOf(dock, "B"), nullptr);
}

TEST_F(SkinCoreTest, SelectingATabFitsTheWindowToItsButtonsAndRemembersTheTab)
{
    KavelDocument* dock = newDock({tabData("A"), tabData("B")});
    flush();
    clickTab(dock, "B");
    EXPECT_EQ(dock->getWindowData()->getCurrentView(), 1);
    ViewController* view = viewOf(dock, "B");
    // After fitting, the view's grid fills its width exactly: nothing left to adjust.
    EXPECT_EQ(view->getResizeAmount().width(), 0);
    // Increments would let a window manager round the window's size down.
    EXPECT_EQ(windowOf(dock)->sizeIncrement(), QSize(0, 0));
}

TEST_F(SkinCoreTest, ServicesLinksGoToTheTabOfThatLabelOnly)
{
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Web")});
    flush();
    // No tab is labelled Nowhere, so these two calls must neither edit the dock nor play the
    // sound. That is why four calls end with a Submarine count of 2.
    skinOf(dock)->addWebLink("http://www.example.org", "www.example.org", "Nowhere");
    skinOf(dock)->addEmailLink("mailto:ann@example.org", "ann@example.org", "Nowhere");
    EXPECT_FALSE(dock->isDocumentEdited());
    skinOf(dock)->addWebLink("http://www.example.org", "www.example.org", "Web");
    skinOf(dock)->addEmailLink("mailto:ann@example.org", "ann@example.org", "Web");
    const KavelViewDataPtr web = dock->getWindowData()->getTabData().at(1);
    EXPECT_EQ(itemLabels(web), QStringList({"example", "ann@example.org"}));
    EXPECT_TRUE(dock->getWindowData()->getTabData().at(0)->getItemData().isEmpty());
    EXPECT_EQ(web->getItemData().at(1)->getType(), "Email");
    EXPECT_EQ(web->getItemData().at(1)->getNotes(), "");
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), 2);
}

TEST_F(SkinCoreTest, TooltipsFollowTheSettingWhenToggled)
{
    KavelDocument* dock = newDock({tabData("Apps")});
    EXPECT_TRUE(tabViewOf(dock)->toolTip().isEmpty());
    UserDefaults::standard().setBool("KLShowTooltips", true);
    // The notification carries no value, so the setting has to be written before each post for the
    // dock to find it.
    NotificationCenter::defaultCenter().postNotification("ToggleTooltips");
    EXPECT_TRUE(tabViewOf(dock)->toolTip().startsWith("To add an item drag it from Desktop or other app.\n"));
    EXPECT_TRUE(tabViewOf(dock)->toolTip().endsWith("To add a tab click on the '+' tab."));
    UserDefaults::standard().setBool("KLShowTooltips", false);
    NotificationCenter::defaultCenter().postNotification("ToggleTooltips");
    EXPECT_TRUE(tabViewOf(dock)->toolTip().isEmpty());
}

TEST_F(SkinCoreTest, TheStoredTabIsSelectedOnlyWhenThereAreSeveralAndItExists)
{
    struct Case
    {
        int tabs;
        // Zero-based index put in the data before the window is built. It may lie past the end: 7
        // with three tabs falls back to T0.
        int stored;
        QString selected;
    };
    for (const Case& c : {Case{3, 2, "T2"}, Case{3, 7, "T0"}, Case{1, 0, "T0"}, Case{2, 1, "T1"}}) {
        // The trace packs both numbers into one: three tabs with stored index 7 show as 37.
        SCOPED_TRACE(c.tabs * 10 + c.stored);
        QList<KavelViewDataPtr> tabs;
        for (int i = 0; i < c.tabs; ++i)
            tabs << tabData(QString("T%1").arg(i));
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setCurrentView(c.stored);
        document->setWindowData(data);
        document->makeWindowControllers();
        EXPECT_EQ(tabViewOf(document.get())->selectedTabViewItem()->label(), c.selected);
        // Building the window does not overwrite the stored choice.
        EXPECT_EQ(document->getWindowData()->getCurrentView(), c.stored);
        // The document is handed over last, because document.get() would return null after the
        // move.
        documents.push_back(std::move(document));
    }
}

} // namespace
