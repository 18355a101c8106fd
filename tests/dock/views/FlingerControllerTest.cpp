/*
 * Checks that a tab's items and the buttons on screen stay in step while items are dropped, added
 * as links, clicked, located, reordered, updated and deleted. Each test opens a dock with one tab,
 * Apps, acts on it by mouse, by drop or through its ViewController, and compares the tab's data
 * with its button matrix. The fake workspace records what would be opened, the sound recorder what
 * would be played, and the locate panel gives an answer set beforehand. A sheet is answered before
 * the next step that might show another.
 */
#include "SkinTestSupport.h"
#include "KavelNotifications.h"

#include "NotificationCenter.h"
#include "QtPrinters.h"

#include <QDir>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {

class FlingerTest : public SkinFixture
{
public:
    // The items are in the tab's data before the dock is made, so the first view is already built
    // from them and the dock starts out unedited.
    KavelDocument* dockWith(const QList<KavelItemDataPtr>& items = {})
    {
        KavelViewDataPtr apps = tabData("Apps");
        apps->setItemData(items);
        KavelDocument* dock = newDock({apps});
        flush();
        return dock;
    }
    static KavelViewDataPtr appsOf(KavelDocument* dock) { return dock->getWindowData()->getTabData().first(); }

    // Drops the files on the middle of the matrix as one drag. The drop must be accepted even if
    // every file in it is refused as a duplicate; that refusal shows in the sheet, not in the
    // operation.
    static void dropFiles(KavelDocument* dock, const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        ButtonMatrix* matrix = matrixOf(dock, "Apps");
        EXPECT_NE(ScriptedDragSession::dropOn(matrix, matrix->rect().center(), &mime, Qt::CopyAction), 0);
    }

    // Finds the button by its title and clicks the middle of its cell, so a test doesn't depend on
    // how many columns the matrix has. With two equal titles the first one is clicked.
    static void clickItem(KavelDocument* dock, const QString& title)
    {
        ButtonMatrix* matrix = matrixOf(dock, "Apps");
        int row = 0;
        int column = 0;
        for (ButtonCell* cell : matrix->cells()) {
            // Transparent cells are places without an item and are passed over.
            if (!cell->isTransparent() && cell->title() == title) {
                matrix->getRowColumn(cell, &row, &column);
                QTest::mouseClick(matrix, Qt::LeftButton, {}, matrix->cellFrame(row, column).center());
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    // Makes an item without going through the view, so the label stays as given, whereas
    // addWebLink() shortens it.
    static KavelItemDataPtr linkItem(const QString& link, const QString& type, const QString& label)
    {
        KavelItemDataPtr item = KavelItemData::create();
        item->setRawLink(link);
        item->setType(type);
        item->setLabel(label);
        return item;
    }
};

TEST_F(FlingerTest, ADropOfFilesAddsEachNewFileWithOneSoundAndOneRefusal)
{
    KavelDocument* dock = dockWith();
    const QString a = makeFile("a.txt");
    const QString b = makeFile("b.txt");
    const QString c = makeFile("c.txt");

    dropFiles(dock, {a});
    EXPECT_EQ(itemLabels(appsOf(dock)), QStringList({"a"}));
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), 1);
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);

    // Of these three only a is known already. The other two are still added, in the order of the
    // drop, with one sound for both and one sheet for the refusal.
    dropFiles(dock, {b, a, c});
    EXPECT_EQ(itemLabels(appsOf(dock)), QStringList({"a", "b", "c"}));
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), 2);
    EXPECT_EQ(sheetMessage(dock), "That file already exists in this tab.");
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock))->windowTitle(), "Error!");
    // No second sheet may be queued behind the one that is showing.
    EXPECT_EQ(Sheet::waitingSheets(windowOf(dock)), 0);
    answerSheet(dock, "OK");

    // With nothing new in the drop there is a sheet but no sound, so the count stays at 2.
    dropFiles(dock, {a});
    EXPECT_EQ(sheetMessage(dock), "That file already exists in this tab.");
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), 2);
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), QStringList({"a", "b", "c"}));
    EXPECT_EQ(appsOf(dock)->getItemData().at(1)->getLaunchLink(), b);
    EXPECT_TRUE(dock->isDocumentEdited());
}

TEST_F(FlingerTest, LinksAreAddedOnceAndRefusedWithTheirOwnMessage)
{
    KavelDocument* dock = dockWith();
    ViewController* view = viewOf(dock, "Apps");
    EXPECT_TRUE(view->addWebLink("http://www.apple.com", "www.apple.com", true));
    EXPECT_TRUE(view->addEmailLink("mailto:ann@example.org", "Ann", QString("met in Bern"), false, true));
    EXPECT_TRUE(view->addEmailLink("mailto:a@example.org,b@example.org", "Team", std::nullopt, true, true));
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), 3);

    struct Refusal
    {
        std::function<bool()> add;
        QString message;
    };
    // The labels differ from those of the items already there, so it is the link alone that makes
    // a duplicate.
    const Refusal refusals[] = {
        {[&] { return view->addWebLink("http://www.apple.com", "Apple", true); }, "That web link already exists in this tab."},
        {[&] { return view->addEmailLink("mailto:ann@example.org", "A", std::nullopt, false, true); },
         "That email already exists in this tab."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message.toStdString());
        EXPECT_FALSE(refusal.add());
        EXPECT_EQ(sheetMessage(dock), refusal.message);
        answerSheet(dock, "OK");
    }
    // Without indicators neither the sound nor the sheet.
    EXPECT_FALSE(view->addWebLink("http://www.apple.com", "Apple", false));
    EXPECT_TRUE(view->addWebLink("http://example.org", "example.org", false));
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), 3);

    const QList<KavelItemDataPtr>& items = appsOf(dock)->getItemData();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->getLabel(), "apple");
    EXPECT_EQ(items[0]->getType(), "Web Link");
    EXPECT_EQ(items[0]->getLaunchLink(), "http://www.apple.com");
    EXPECT_EQ(items[1]->getType(), "Email");
    EXPECT_EQ(items[1]->getNotes(), "met in Bern");
    EXPECT_EQ(items[2]->getType(), "Group Email");
    EXPECT_EQ(items[2]->getLabel(), "Team");
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), QStringList({"apple", "Ann", "Team", "example"}));
}

TEST_F(FlingerTest, AFullMatrixGrowsByOneRowForTheNextItem)
{
    KavelDocument* dock = dockWith();
    ViewController* view = viewOf(dock, "Apps");
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    const int rows = matrix->numberOfRows();
    // The cells include the transparent ones, so this is the number of places and not the number
    // of buttons.
    const int places = int(matrix->cells().size());
    ASSERT_GT(places, 0);
    // Each link has its own number, since a repeated one would be refused and leave a place free.
    for (int i = 0; i < places; ++i)
        ASSERT_TRUE(view->addWebLink(QString("http://site%1.org").arg(i), QString("site%1.org").arg(i), false));
    EXPECT_EQ(matrix->numberOfRows(), rows);
    EXPECT_TRUE(view->addWebLink("http://last.org", "last.org", false));
    // If the matrix had 4 rows of 3, twelve items would fill it and the thirteenth would add row
    // 4, counted from 0. That item takes the first column, and the rest of the row stays
    // transparent.
    EXPECT_EQ(matrix->numberOfRows(), rows + 1);
    EXPECT_EQ(matrix->cellAt(rows, 0)->title(), "last");
    EXPECT_TRUE(matrix->cellAt(rows, 1)->isTransparent());
    // The document view grows with the matrix, so the new row can be scrolled to.
    EXPECT_GE(matrix->parentWidget()->height(), matrix->cellFrame(rows, 0).bottom());
}

TEST_F(FlingerTest, AViewTooNarrowForAButtonShowsNoneButStillTakesItems)
{
    KavelDocument* dock = dockWith();
    ViewController* view = viewOf(dock, "Apps");
    // A width of 40 leaves no room for even one column.
    view->getView(QRect(0, 0, 40, 200));
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    EXPECT_EQ(matrix->numberOfColumns(), 0);
    // There is no cell to put the item in, but it still goes into the tab's data. The same link is
    // then refused, which shows that the check for duplicates works on the data and not on the
    // buttons.
    EXPECT_TRUE(view->addWebLink("http://example.org", "example.org", true));
    EXPECT_FALSE(view->addWebLink("http://example.org", "example.org", false));
    EXPECT_EQ(itemLabels(appsOf(dock)), QStringList({"example"}));
    EXPECT_TRUE(buttonTitles(matrix).isEmpty());
}

TEST_F(FlingerTest, AClickOpensTheItemTheWayItsTypeSays)
{
    const QString letter = makeFile("letter.txt");
    const QString report = makeFile("report.txt");
    QDir(home).mkdir("Photos");
    QDir(home).mkdir("Reader.app");
    // A file item with an application of its own must be opened with that one, not with the
    // default.
    KavelItemDataPtr withApp = fileItem(report);
    withApp->setLaunchApp(home + "/Reader.app");
    KavelDocument* dock = dockWith({fileItem(letter), fileItem(home + "/Photos", "Folder"),
                                    fileItem(home + "/Reader.app", "App"), withApp,
                                    linkItem("http://example.org/", "Web Link", "Example"),
                                    linkItem("file:///tmp/My%20Notes.txt", "Web Link", "Notes"),
                                    linkItem("mailto:ann@example.org", "Email", "Ann")});
    for (const char* title : {"letter", "Photos", "Reader", "report", "Example", "Notes", "Ann"})
        clickItem(dock, title);
    // The requests are expected in the order of the clicks. The item's type decides the way it is
    // opened: the file: address is a Web Link, so it goes out as a URL, with its %20 untouched,
    // and not as a file path.
    const QList<FakeWorkspace::Request> expected = {
        {"openFile", letter, ""},
        {"openFile", home + "/Photos", ""},
        {"launchApplication", home + "/Reader.app", ""},
        {"openFileWith", report, home + "/Reader.app"},
        {"openURL", "http://example.org/", ""},
        {"openURL", "file:///tmp/My%20Notes.txt", ""},
        {"openURL", "mailto:ann@example.org", ""},
    };
    // The sizes must agree before the loop below uses the same index for both lists.
    ASSERT_EQ(workspace->requests.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(workspace->requests[i].kind, expected[i].kind);
        EXPECT_EQ(workspace->requests[i].path, expected[i].path);
        EXPECT_EQ(workspace->requests[i].application, expected[i].application);
    }
}

TEST_F(FlingerTest, AnApplicationThatMovedIsFoundByItsName)
{
    // The folder doesn't exist, but a program called true is found on the search path. The item
    // has its new link before it is clicked, so the click launches it without a warning sheet.
    KavelDocument* dock = dockWith({fileItem("/opt/gone/true", "App")});
    const KavelItemDataPtr app = appsOf(dock)->getItemData().first();
    EXPECT_FALSE(app->getNotFound());
    EXPECT_EQ(app->getLaunchLink(), QStandardPaths::findExecutable("true"));
    clickItem(dock, "true");
    ASSERT_EQ(workspace->requests.size(), 1);
    EXPECT_EQ(workspace->requests[0].kind, "launchApplication");
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);
}

TEST_F(FlingerTest, AMissingItemOffersToLocateItOrDeleteIt)
{
    struct Case
    {
        QString answer;
        // No value means that the user closes the panel without choosing a file.
        std::optional<QString> chosen; // relative to home
        QStringList labels;
        // A link that starts with a slash is compared as it stands, and its item must still count
        // as missing. Any other is taken below home and must be found. Empty means that the item
        // has been deleted and there is nothing to compare.
        QString rawLink;
        int opened;
        bool edited;
        QString refusal;
    };
    // Only a deletion or a successful choice marks the dock as edited. Choosing here.txt is
    // refused because the second item already has that file, so the missing item keeps its old
    // link and nothing is opened.
    const Case cases[] = {
        {"Cancel", std::nullopt, {"gone", "here"}, "/nowhere/gone.txt", 0, false, ""},
        {"Delete", std::nullopt, {"here"}, "", 0, true, ""},
        {"Locate", QString("found.txt"), {"gone", "here"}, "found.txt", 1, true, ""},
        {"Locate", std::nullopt, {"gone", "here"}, "/nowhere/gone.txt", 0, false, ""},
        {"Locate", QString("here.txt"), {"gone", "here"}, "/nowhere/gone.txt", 0, false,
         "That file already exists in this tab."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.answer + " " + c.chosen.value_or("-")).toStdString());
        const QString found = makeFile("found.txt");
        const QString here = makeFile("here.txt");
        // The fake workspace is shared by the cases, so the requests of the one before are
        // dropped.
        workspace->requests.clear();
        locatePanel->answer = c.chosen ? std::optional<QString>(home + "/" + *c.chosen) : std::nullopt;
        KavelDocument* dock = dockWith({fileItem("/nowhere/gone.txt"), fileItem(here)});
        ASSERT_TRUE(appsOf(dock)->getItemData().first()->getNotFound());

        clickItem(dock, "gone");
        // The click on a missing item only brings up the sheet; nothing may be opened until it has
        // been answered.
        EXPECT_EQ(workspace->requests.size(), 0);
        QDialog* sheet = Sheet::attachedSheet(windowOf(dock));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), "Warning");
        EXPECT_EQ(sheetMessage(dock), "Cannot find the selected item!  Please select one of the options below");
        EXPECT_EQ(Sheet::alertButtons(sheet), QStringList({"Locate", "Cancel", "Delete"}));
        answerSheet(dock, c.answer);

        EXPECT_EQ(itemLabels(appsOf(dock)), c.labels);
        EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), c.labels);
        if (!c.rawLink.isEmpty()) {
            const KavelItemDataPtr item = appsOf(dock)->getItemData().first();
            EXPECT_EQ(item->getRawLink(), c.rawLink.startsWith("/") ? c.rawLink : home + "/" + c.rawLink);
            EXPECT_EQ(item->getNotFound(), c.rawLink.startsWith("/"));
        }
        EXPECT_EQ(workspace->requests.size(), c.opened);
        // A located item is opened right away, without a second click, and from its new place.
        if (c.opened) {
            EXPECT_EQ(workspace->requests.first().path, found);
        }
        EXPECT_EQ(dock->isDocumentEdited(), c.edited);
        // Cases without a refusal expect an empty message here, so the warning sheet must have
        // gone without another following it.
        EXPECT_EQ(sheetMessage(dock), c.refusal);
        if (!c.refusal.isEmpty())
            answerSheet(dock, "OK");
        if (c.answer == "Locate") {
            EXPECT_EQ(locatePanel->lastStartFolder, home);
        }
    }
}

TEST_F(FlingerTest, ReorderingPutsTheItemBeforeOrAfterItsTarget)
{
    struct Case
    {
        QString moved;
        QString target;
        QStringList order;
    };
    // An item moved up lands before its target and one moved down lands after it: d, from place 3,
    // goes before b, while a, from place 0, goes after c. A target that isn't in the tab sends the
    // item to the end, and an item dropped on itself stays where it is.
    const Case cases[] = {
        {"d", "b", {"a", "d", "b", "c"}},
        {"a", "c", {"b", "c", "a", "d"}},
        {"b", "elsewhere", {"a", "c", "d", "b"}},
        {"c", "c", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.moved + " onto " + c.target).toStdString());
        QList<KavelItemDataPtr> items;
        for (const char* name : {"a", "b", "c", "d"})
            items << linkItem(QString("http://%1.org").arg(name), "Web Link", name);
        KavelDocument* dock = dockWith(items);
        int notices = 0;
        QObject observer;
        // The observer is added after the dock is open, so notices sent while opening aren't
        // counted. Only those for this dock's window arrive, and one is expected even if the order
        // stays the same.
        NotificationCenter::defaultCenter().addObserver(&observer, KavelNotifications::NeedToSave, windowOf(dock),
                                                        [&notices](const Notification&) { ++notices; });
        // The drop processor hands over the dragged item as a copy.
        viewOf(dock, "Apps")->reorderDataObjects(linkItem("http://" + c.moved + ".org", "Web Link", c.moved),
                                                 linkItem("http://" + c.target + ".org", "Web Link", c.target));
        EXPECT_EQ(itemLabels(appsOf(dock)), c.order);
        EXPECT_EQ(notices, 1);
    }
}

TEST_F(FlingerTest, AnUpdatedItemReplacesTheOneWithItsLinkAndDeletingRemovesIt)
{
    const QString letter = makeFile("letter.txt");
    KavelDocument* dock = dockWith({fileItem(letter), linkItem("http://example.org", "Web Link", "Example")});
    ViewController* view = viewOf(dock, "Apps");
    // This is a reference to the tab's own list, so it shows the changes made through the view
    // below.
    QList<KavelItemDataPtr>& items = appsOf(dock)->getItemData();

    KavelItemDataPtr renamed = items.first()->copy();
    renamed->setLabel("Dear Ann");
    view->updateItemData(renamed);
    // The list must now hold the very object that was passed in, not the old one with a new label.
    // A caller that goes on changing that object therefore changes the tab's item too.
    EXPECT_EQ(items.first(), renamed);
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), QStringList({"Dear Ann", "Example"}));
    EXPECT_TRUE(dock->isDocumentEdited());

    // The label doesn't match that of the item, so the link is what finds it.
    view->deleteItem(linkItem("http://example.org", "Web Link", "another label"));
    // Deleting null must leave the tab as it is.
    view->deleteItem(nullptr);
    EXPECT_EQ(itemLabels(appsOf(dock)), QStringList({"Dear Ann"}));
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), QStringList({"Dear Ann"}));
}

} // namespace
