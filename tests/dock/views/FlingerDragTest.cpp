/*
 * Plays drags and drops over the dock's button matrices and judges them by what is left afterwards
 * in the tabs, on disk, on the pasteboard and in sheets and sounds. drop() delivers another
 * program's data straight to a matrix, while dropOn() only installs a handler on the scripted
 * session, which a later press and move on a button or tab then runs. So onDrag, cancelled and
 * endPoint have to be set before the gesture that starts the drag. The session, the workspace and
 * the documents belong to the fixture, and loops that reuse them compare with a state taken before
 * or clear what the last round left.
 */
#include "SkinTestSupport.h"

#include "KavelViewDragProcessor.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

namespace {

// pasteboardHoldsAnItem() looks this type up. It has to be the type the views write, or the checks
// that nothing stays on the pasteboard would pass without proving anything.
const QString kItemType = "KLDockPboardType";

class FlingerDragTest : public SkinFixture
{
public:
    // The items go into "Apps", which is the first tab and the one in front again when the dock is
    // returned, so a test can press its buttons at once.
    KavelDocument* dockWith(const QList<KavelItemDataPtr>& items, const QStringList& otherTabs = {})
    {
        KavelViewDataPtr apps = tabData("Apps");
        apps->setItemData(items);
        QList<KavelViewDataPtr> tabs{apps};
        for (const QString& label : otherTabs)
            tabs << tabData(label);
        KavelDocument* dock = newDock(tabs);
        flush();
        // Every tab's view is built once it has been shown.
        for (const QString& label : otherTabs)
            clickTab(dock, label);
        // With no other tab nothing was clicked, and "Apps" is already the one in front.
        if (!otherTabs.isEmpty())
            clickTab(dock, "Apps");
        flush();
        return dock;
    }
    // Gives null when no tab has the label, and the first match when several do. The callers here
    // use the result without a check, so they must name a tab that exists.
    static KavelViewDataPtr tabOf(KavelDocument* dock, const QString& label = "Apps")
    {
        for (const KavelViewDataPtr& tab : dock->getWindowData()->getTabData()) {
            if (tab->getLabel() == label)
                return tab;
        }
        return nullptr;
    }
    // Reads the tab's data and not its buttons. The items keep their order, so comparing two of
    // these lists also checks where an item was put.
    static QStringList links(KavelDocument* dock, const QString& label = "Apps")
    {
        QStringList result;
        for (const KavelItemDataPtr& item : tabOf(dock, label)->getItemData())
            result << item->getRawLink();
        return result;
    }
    // The drag ends with a drop on a matrix at a point, with the keys held.
    void dropOn(ButtonMatrix* target, std::function<QPoint()> at, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // The point is asked for when the drag runs, not when the handler is installed, so a free
        // cell is worked out from the matrix as it is by then. The handler holds a bare pointer to
        // the matrix and stays until it is replaced: it must not outlive the matrix.
        drags.session->onDrag = [target, at, keys](QWidget*, QMimeData* mime) {
            return ScriptedDragSession::dropOn(target, at(), mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, keys);
        };
    }
    // Asked after a drag has ended, to see that its item was cleared away whatever the outcome.
    static bool pasteboardHoldsAnItem() { return !DragPasteboard::dragPasteboard().dataForType(kItemType).isEmpty(); }

    // A drop from another program on the matrix (the drag enters it first, as a drag does).
    static bool drop(ButtonMatrix* matrix, const QPoint& at, const QMimeData& mime,
                     Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // False means only that no operation was reported back, not that nothing happened: the
        // Shift drop on the folder further down gives false although one of its two files has
        // moved.
        return ScriptedDragSession::dropOn(matrix, at, &mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, keys)
               != DragPasteboard::OperationNone;
    }
    static QWidget* visiblePoof()
    {
        // The puff is a top-level window of its own, so it is looked up among all of them by class
        // name. Hidden ones are passed over, so null also means that a puff has ended.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "KLPoofWindow")
                return widget;
        }
        return nullptr;
    }
    QString makeDir(const QString& name)
    {
        // mkpath also succeeds when the directory is already there, so a name can be asked for
        // twice.
        QDir(home).mkpath(name);
        return home + "/" + name;
    }
};

// All cases drop on the same dock, so items pile up from row to row. That is why a row compares
// with the links taken just before its drop and asks for a free cell anew.
TEST_F(FlingerDragTest, DropsOfOtherProgramsBecomeTheRightItems)
{
    const QString card = makeFile("Jane.vcf", "BEGIN:VCARD\nN:Doe;Jane\nEMAIL:jane@a.org\nEND:VCARD\n");
    // Expected to add nothing and to bring up no sheet, unlike the big card and the folder below,
    // which are refused with a message.
    const QString capitalCard = makeFile("JOHN.VCF", "BEGIN:VCARD\nEMAIL:john@a.org\nEND:VCARD\n");
    // 1,100,000 bytes of note put the file over a megabyte whether that is counted as 1,000,000 or
    // as 1,048,576 bytes.
    const QString bigCard = makeFile("big.vcf", "BEGIN:VCARD\nEMAIL:big@a.org\nNOTE:" + QByteArray(1100000, 'x'));
    const QString text = makeFile("notes.txt");
    // The path exists and ends like a card, but it is a directory, so it has to be refused with
    // the same message as a card that is too big.
    QDir(home).mkpath("Fake.vcf");
    struct Case
    {
        const char* what;
        std::function<void(QMimeData&)> fill;
        QString link; // the link of the item added, empty when none
        // Compared only when a link is expected, so it stays empty in the rows that add nothing.
        QString type;
        QString refusal = {}; // the alert that says why nothing was added
    };
    const Case cases[] = {
        {"a file", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(text)}); }, text, "File"},
        {"a card file", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(card)}); }, "mailto:jane@a.org", "Email"},
        {"a card file named in capitals is not read", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(capitalCard)}); },
         "", ""},
        {"a card file of a megabyte is not read", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(bigCard)}); }, "", "",
         "The address card could not be read: it must be a file under 1 MB."},
        {"a folder named like a card is not read", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(home + "/Fake.vcf")}); },
         "", "", "The address card could not be read: it must be a file under 1 MB."},
        {"a host name", [](QMimeData& m) { m.setText("example.org"); }, "http://example.org", "Web Link"},
        {"a browser link", [](QMimeData& m) { m.setUrls({QUrl("https://example.com/a")}); }, "https://example.com/a", "Web Link"},
        {"an address line", [](QMimeData& m) { m.setText("Jim Beam <jim@b.org>"); }, "mailto:jim@b.org", "Email"},
        {"a card", [](QMimeData& m) { m.setData("text/vcard", "BEGIN:VCARD\r\nEMAIL:c@c.org\r\nEMAIL:d@d.org\r\nEND:VCARD\r\n"); },
         "mailto:c@c.org,d@d.org", "Group Email"},
        {"an address list", [](QMimeData& m) { m.setText("Nickname: ann\rAddress(es): ann@a.org\r"); }, "mailto:ann@a.org",
         "Email"},
        {"a mail link without an address", [](QMimeData& m) { m.setText("mailto:nobody"); }, "", ""},
        {"an at sign first", [](QMimeData& m) { m.setText("@foo"); }, "http://@foo", "Web Link"},
    };
    KavelDocument* dock = dockWith({});
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = links(dock);
        QMimeData mime;
        c.fill(mime);
        // The answer is left unused: the links and the sheet tell more exactly what became of the
        // drop.
        drop(matrix, freeCell(matrix), mime);
        const QStringList after = links(dock);
        if (c.link.isEmpty()) {
            EXPECT_EQ(after, before);
        } else {
            // This has to stop the test when it fails, because last() on an empty list is not
            // allowed.
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.last(), c.link);
            EXPECT_EQ(tabOf(dock)->getItemData().last()->getType(), c.type);
        }
        // The sheet is answered before the next row, since a sheet left open would be taken for
        // one of that row's own.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(sheetMessage(dock), c.refusal);
            answerSheet(dock, "OK");
        }
        // Holds for each row, so a sheet that a row did not announce fails here, with its message
        // printed.
        EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr) << sheetMessage(dock).toStdString();
    }
    // A web link dropped twice: one sheet, the controller's own.
    QMimeData again;
    again.setText("example.org");
    drop(matrix, freeCell(matrix), again);
    EXPECT_EQ(sheetMessage(dock), "That web link already exists in this tab.");
    // A second message for the same drop would be waiting behind the first one.
    EXPECT_EQ(Sheet::waitingSheets(windowOf(dock)), 0);
}

// One drop carries an address the tab already has and one it does not. The new one is kept, and
// the duplicate is told once for the whole drop.
TEST_F(FlingerDragTest, AnAddressListAddsWhatIsNewWithOneSoundAndOneSheet)
{
    KavelDocument* dock = dockWith({});
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    QMimeData first;
    first.setText("Nickname: ann\rAddress(es): ann@a.org\r");
    drop(matrix, freeCell(matrix), first);
    // Counted after the first drop, so that its sounds are left out. The second drop may then add
    // just one, although it brings two records.
    const int soundsBefore = sounds.recorder->count("named:Submarine");
    QMimeData both;
    both.setText("Nickname: ann\rAddress(es): ann@a.org\rNickname: bob\rAddress(es): bob@b.org\r");
    drop(matrix, freeCell(matrix), both);
    // Ann is there once, from the first drop, and Bob follows her. The duplicate does not hold
    // back the rest of the list.
    EXPECT_EQ(links(dock), QStringList({"mailto:ann@a.org", "mailto:bob@b.org"}));
    EXPECT_EQ(sounds.recorder->count("named:Submarine"), soundsBefore + 1);
    EXPECT_EQ(sheetMessage(dock), "Email address or addresses already exists in this tab.");
    EXPECT_EQ(Sheet::waitingSheets(windowOf(dock)), 0);
}

// Each row drags "a" out of a tab holding a, b and c. With {b, c} as the source the item has left
// its tab, with {a, b, c} the tab kept it, and {b, c, a} is the same tab after the item went to a
// free cell behind the others.
TEST_F(FlingerDragTest, WhereADraggedItemEndsDecidesWhetherItsTabKeepsIt)
{
    const QString a = makeFile("a.txt");
    const QString b = makeFile("b.txt");
    const QString c = makeFile("c.txt");
    struct Case
    {
        const char* what;
        Qt::KeyboardModifiers keys;
        // OtherDockHasIt drops at the same place as OtherDock, but the second dock starts out with
        // "a". Nowhere, OwnWindow and Escape have no drop on a matrix at all.
        enum Where { OwnTab, OtherTab, OtherDock, OtherDockHasIt, Nowhere, OwnWindow, Escape } where;
        QStringList source;
        // Links of the other tab or, in the remaining rows, of the second dock. In rows that do
        // not drop there, an empty list shows that nothing strayed into it.
        QStringList target;
    };
    const Case cases[] = {
        {"reordered in its own tab", Qt::NoModifier, Case::OwnTab, {b, c, a}, {}},
        {"moved to another tab", Qt::NoModifier, Case::OtherTab, {b, c}, {a}},
        {"moved to another dock", Qt::NoModifier, Case::OtherDock, {b, c}, {a}},
        {"copied to another dock with Ctrl", Qt::ControlModifier, Case::OtherDock, {a, b, c}, {a}},
        {"refused as a duplicate", Qt::NoModifier, Case::OtherDockHasIt, {a, b, c}, {a}},
        {"dropped out of the dock", Qt::NoModifier, Case::Nowhere, {b, c}, {}},
        {"dropped out of the dock with Ctrl", Qt::ControlModifier, Case::Nowhere, {a, b, c}, {}},
        {"let go over its own window", Qt::NoModifier, Case::OwnWindow, {a, b, c}, {}},
        {"cancelled with Escape", Qt::NoModifier, Case::Escape, {a, b, c}, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // The docks of the row before go first, and pending events are run, so a row works on its
        // own two docks only.
        documents.clear();
        flush();
        KavelDocument* dock = dockWith({fileItem(a), fileItem(b), fileItem(c)}, {"Other"});
        KavelDocument* second = dockWith(t.where == Case::OtherDockHasIt ? QList<KavelItemDataPtr>{fileItem(a)}
                                                                          : QList<KavelItemDataPtr>{});
        ButtonMatrix* source = matrixOf(dock, "Apps");
        // Rows that never drop on a target still get the second dock's matrix, so the null check
        // below holds for them too.
        ButtonMatrix* target = t.where == Case::OtherTab ? matrixOf(dock, "Other") : matrixOf(second, "Apps");
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        // The handler of the row before points to a matrix of a dock that has been given up. Rows
        // that install none of their own must not run it.
        drags.session->onDrag = {};
        drags.session->cancelled = t.where == Case::Escape;
        // The far point lies outside the dock's window and stands for a drag let go away from it.
        // The window's centre is what makes OwnWindow keep its item although no view took the
        // drop.
        drags.session->endPoint = t.where == Case::Nowhere ? QPoint(-4000, -4000) : windowOf(dock)->geometry().center();
        if (t.where == Case::OwnTab)
            dropOn(source, [source] { return freeCell(source); }, t.keys);
        else if (t.where == Case::OtherTab || t.where == Case::OtherDock || t.where == Case::OtherDockHasIt)
            dropOn(target, [target] { return freeCell(target); }, t.keys);

        // The keys are held at the press as well as at the drop, because both the source and the
        // target have to know whether the item is copied or moved.
        dragButton(source, "a", t.keys);
        // Without this a row that expects an unchanged tab would also pass when no drag had begun.
        EXPECT_EQ(drags.session->drags.size(), 1);
        EXPECT_EQ(links(dock), t.source);
        EXPECT_EQ(t.where == Case::OtherTab ? links(dock, "Other") : links(second), t.target);
        // The data may be right while the view still shows the old buttons, so the two are
        // compared by count.
        EXPECT_EQ(buttonTitles(source).size(), t.source.size()) << "the buttons show the tab";
        EXPECT_FALSE(pasteboardHoldsAnItem());
        EXPECT_EQ(sheetMessage(second), t.where == Case::OtherDockHasIt ? "That file already exists in this tab." : "");
        QWidget* poof = visiblePoof();
        // The puff belongs to a removal only. With Ctrl the item stays in its tab, so a drop at
        // the same far point shows none.
        EXPECT_EQ(poof != nullptr, t.where == Case::Nowhere && t.keys == Qt::NoModifier);
        if (poof) {
            EXPECT_EQ(poof->geometry().center(), QPoint(-4000, -4000));
            // Waits at most 100 times 20 ms, about two seconds, and stops as soon as the puff is
            // gone.
            for (int i = 0; i < 100 && poof->isVisible(); ++i)
                QTest::qWait(20);
            EXPECT_FALSE(poof->isVisible()) << "the puff ends";
        }
        // The session is shared by all rows, and the next one again expects exactly one drag.
        drags.session->drags.clear();
    }
}

// The distance is taken along one axis and not as the crow flies: (3, -3) is about 4.2 points away
// and is still a click, while (0, 4) is a drag.
TEST_F(FlingerDragTest, APressMustMoveFourPointsToStartADragAndAClickStillOpens)
{
    const QString a = makeFile("a.txt");
    KavelDocument* dock = dockWith({fileItem(a)});
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    // A cancelled drag leaves the item where it was, so the last check can expect the link to be
    // unchanged.
    drags.session->cancelled = true;
    const QPoint start = cellCenter(matrix, "a");
    QTest::mousePress(matrix, Qt::LeftButton, {}, start);
    QTest::mouseMove(matrix, start + QPoint(3, -3));
    QTest::mouseRelease(matrix, Qt::LeftButton, {}, start + QPoint(3, -3));
    EXPECT_TRUE(drags.session->drags.isEmpty());
    EXPECT_EQ(workspace->requests.size(), 1) << "the press became a click";

    // The requests are not cleared in between. The count stays at the one from the click, which
    // shows that the release after a drag did not open the item again.
    QTest::mousePress(matrix, Qt::LeftButton, {}, start);
    QTest::mouseMove(matrix, start + QPoint(0, 4));
    QTest::mouseRelease(matrix, Qt::LeftButton, {}, start + QPoint(0, 4));
    EXPECT_EQ(drags.session->drags.size(), 1);
    EXPECT_EQ(workspace->requests.size(), 1) << "a drag opens nothing";
    EXPECT_EQ(links(dock), QStringList({a}));
}

// The same kind of drop does different things by key and by button: Shift moves into a folder,
// Ctrl copies into it or opens with an application, and without keys on a free cell the files
// become items.
TEST_F(FlingerDragTest, FilesDroppedWithKeysGoIntoFoldersOrOpenWithApplications)
{
    const QString box = makeDir("Box");
    const QString app = makeDir("Reader.app");
    const QString one = makeFile("one.txt", "1");
    const QString two = makeFile("two.txt", "2");
    // The copy puts the text "1" under the name of the file that holds "2". When "1" is read back
    // after the move, the file in the folder has not been replaced.
    QFile::copy(one, box + "/two.txt"); // the name "two.txt" is taken in the folder
    KavelDocument* dock = dockWith({fileItem(box, "Folder"), fileItem(app, "App")});
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    QMimeData files;
    // The first name is free in the folder and the second is taken, so one drop has to succeed in
    // part and fail in part.
    files.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});

    // Shift moves: one goes, the other stays where it is, and one sheet tells it.
    EXPECT_FALSE(drop(matrix, cellCenter(matrix, "Box"), files, Qt::ShiftModifier));
    EXPECT_TRUE(QFileInfo::exists(box + "/one.txt"));
    EXPECT_FALSE(QFileInfo::exists(one));
    EXPECT_TRUE(QFileInfo::exists(two));
    QFile kept(box + "/two.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "1") << "nothing is replaced";
    EXPECT_EQ(sheetMessage(dock), "Some or all of the files could not be moved.");
    EXPECT_EQ(Sheet::waitingSheets(windowOf(dock)), 0);
    answerSheet(dock, "OK");
    EXPECT_EQ(links(dock).size(), 2) << "no item was added";

    // Ctrl copies.
    const QString three = makeFile("three.txt", "3");
    // Used again at the end without keys, where it adds an item. That works on the original path
    // because Ctrl leaves the file in place.
    QMimeData copy;
    copy.setUrls({QUrl::fromLocalFile(three)});
    drop(matrix, cellCenter(matrix, "Box"), copy, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(box + "/three.txt"));
    EXPECT_TRUE(QFileInfo::exists(three));
    EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr);

    // On an application the files open with it; a missing one is reported.
    QMimeData open;
    // The second path was never made. The file that exists must still be opened, and only then
    // does the sheet report the other.
    open.setUrls({QUrl::fromLocalFile(three), QUrl::fromLocalFile(home + "/gone.txt")});
    drop(matrix, cellCenter(matrix, "Reader"), open, Qt::ControlModifier);
    // Has to stop the test when it fails, since the next line reads the first request.
    ASSERT_EQ(workspace->requests.size(), 1);
    EXPECT_EQ(workspace->requests[0], (FakeWorkspace::Request{"openFileWith", three, app}));
    EXPECT_EQ(sheetMessage(dock), "Some or all of the files could not opened with the selected application.");
    answerSheet(dock, "OK");

    // Without keys the files become items.
    drop(matrix, freeCell(matrix), copy);
    EXPECT_EQ(links(dock).last(), three);
}

// A file manager's drag of a file whose name the dock cannot store (a control character) also
// brings the file's URL as text: the file is left out with a sheet that says so, and its text never
// becomes an item of another kind in its place.
TEST_F(FlingerDragTest, AFileWhoseNameCannotBeStoredIsLeftOutWithASheetAndNeverBecomesALink)
{
    // The escape ends at the dot. A hexadecimal escape takes in all the hex digits that follow it,
    // so a name going on with a letter from a to f would hold another character.
    const QString odd = makeFile(QStringLiteral("bell\x07.txt"));
    const QString plain = makeFile("plain.txt");
    const QString box = makeDir("Box");
    struct Case
    {
        const char* what;
        QStringList files;
        Qt::KeyboardModifiers keys;
        bool onFolder;
        // Links the row adds to the tab. An empty list also means that the drop has to report no
        // operation.
        QStringList added;
    };
    const Case cases[] = {
        {"the file alone", {odd}, Qt::NoModifier, false, {}},
        {"beside a file that can be kept", {odd, plain}, Qt::NoModifier, false, {plain}},
        {"copied onto a folder with Ctrl", {odd}, Qt::ControlModifier, true, {}},
        {"moved onto a folder with Shift", {odd}, Qt::ShiftModifier, true, {}},
    };
    // Shared by the rows, so plain.txt from the second row is still there in the later ones, and
    // only the difference is checked.
    KavelDocument* dock = dockWith({fileItem(box, "Folder")});
    ButtonMatrix* matrix = matrixOf(dock, "Apps");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = links(dock);
        QMimeData mime;
        QList<QUrl> urls;
        QStringList text;
        for (const QString& path : c.files) {
            urls << QUrl::fromLocalFile(path);
            // The text repeats the URL just added, so there are as many lines as files, including
            // the one that can be kept.
            text << urls.last().toString();
        }
        mime.setUrls(urls);
        mime.setText(text.join('\n'));
        const bool taken = drop(matrix, c.onFolder ? cellCenter(matrix, "Box") : freeCell(matrix), mime, c.keys);
        EXPECT_EQ(taken, !c.added.isEmpty());
        EXPECT_EQ(links(dock), before + c.added);
        // Looks through the whole tab, so a link made from the text is found wherever it was put.
        for (const KavelItemDataPtr& item : tabOf(dock)->getItemData())
            EXPECT_NE(item->getType(), "Web Link") << item->getRawLink().toStdString();
        EXPECT_TRUE(QFileInfo::exists(odd)) << "the file stays where it is";
        // In the rows dropped on the folder the file could have been copied or moved there, so the
        // folder has to be empty as well.
        EXPECT_EQ(QDir(box).entryList(QDir::Files), QStringList());
        EXPECT_EQ(sheetMessage(dock), KavelViewDragProcessor::kLeftOutFilesMessage);
        EXPECT_EQ(Sheet::waitingSheets(windowOf(dock)), 0);
        answerSheet(dock, "OK");
        EXPECT_EQ(Sheet::attachedSheet(windowOf(dock)), nullptr) << sheetMessage(dock).toStdString();
    }
}

// The dragged item belongs to one dock and the folder to another. The file goes into the folder,
// but the item stays in its own tab with its path changed.
TEST_F(FlingerDragTest, AFileItemDroppedWithShiftOnAFolderMovesTheFileAndTheItemFollows)
{
    const QString box = makeDir("Box");
    const QString report = makeFile("report.txt");
    KavelDocument* source = dockWith({fileItem(report)});
    KavelDocument* target = dockWith({fileItem(box, "Folder")});
    ButtonMatrix* targetMatrix = matrixOf(target, "Apps");
    dropOn(targetMatrix, [targetMatrix] { return cellCenter(targetMatrix, "Box"); }, Qt::ShiftModifier);
    dragButton(matrixOf(source, "Apps"), "report", Qt::ShiftModifier);
    EXPECT_TRUE(QFileInfo::exists(box + "/report.txt"));
    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_EQ(links(source), QStringList({box + "/report.txt"}));
    // The item has a launch link besides its raw link. If only one of them followed the file, the
    // item would show one path and open another.
    EXPECT_EQ(tabOf(source)->getItemData().first()->getLaunchLink(), box + "/report.txt");
    EXPECT_EQ(links(target), QStringList({box}));
    // The link changed without an item being added or removed, and the document has to count as
    // edited all the same.
    EXPECT_TRUE(source->isDocumentEdited());
}

// "Music" is new to the second dock and joins it, while "Apps" is taken and changes nothing. So
// both rounds expect the same two lists.
TEST_F(FlingerDragTest, ATabDroppedOnAnotherDocksViewJoinsThatDockUnlessItsLabelIsTaken)
{
    KavelDocument* first = dockWith({}, {"Music"});
    KavelDocument* second = dockWith({});
    ButtonMatrix* target = matrixOf(second, "Apps");
    // Installed once and used by both drags. The free cell is looked up again for the second one.
    dropOn(target, [target] { return freeCell(target); });
    for (const char* label : {"Music", "Apps"}) {
        SCOPED_TRACE(label);
        TabView* tabs = tabViewOf(first);
        const QPoint start = tabs->tabRect(tabs->indexOfTabViewItem(tabItem(first, label))).center();
        QTest::mousePress(tabs, Qt::LeftButton, {}, start);
        // The move alone starts the drag and runs the handler, so the results can be checked
        // without a release.
        QTest::mouseMove(tabs, start + QPoint(10, 0));
        EXPECT_EQ(dataLabels(second), QStringList({"Apps", "Music"}));
        EXPECT_EQ(dataLabels(first), QStringList({"Apps", "Music"})) << "the dock that took it said: don't delete";
        EXPECT_EQ(Sheet::attachedSheet(windowOf(first)), nullptr);
        EXPECT_FALSE(pasteboardHoldsAnItem());
    }
    // Shows that the refused tab was really dragged, since its round leaves both docks as they
    // were.
    EXPECT_EQ(drags.session->drags.size(), 2);
}

} // namespace
