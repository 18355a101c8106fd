/*
 * Drives the launcher's configuration window through real button clicks, drops, keystrokes and
 * menu actions, then checks both what the outline shows and what reaches the disk. The fixture
 * gives each test an empty home and scripted panels, whose answers a test sets before the click
 * that asks for them and whose recorded questions and alerts it counts afterwards. A test that
 * needs existing items writes them before open(), because the collection and the window are built
 * there. Results on disk are checked through a second ItemCollection, which shares nothing with
 * the window's own copy in memory.
 */
#include "AtomicFile.h"
#include "ConfigPanels.h"
#include "ConfigWindow.h"
#include "DragPasteboard.h"
#include "FileIconCache.h"
#include "ItemOutlineModel.h"
#include "LauncherTestFiles.h"
#include "StartWarmUps.h"
#include "TestEnvironment.h"
#include "WimbleConstants.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <thread>

using namespace Wimble;
using namespace LauncherTestFiles;

namespace {

// Wimble Config's window over a fresh HOME, with panels that answer at once.
class ConfigWindowTest : public ::testing::Test
{
protected:
    // The home comes first, so that whatever a test builds later finds its files there. The fake's
    // address is taken before the pointer is moved into install(), since the unique_ptr is empty
    // afterwards.
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        auto fake = std::make_unique<FakeConfigPanels>();
        panels = fake.get();
        ConfigPanels::install(std::move(fake));
    }
    // The window goes before the collection because it was built on a reference to it. The panels
    // are taken out last, so the window still has them while it is being destroyed.
    void TearDown() override
    {
        window.reset();
        collection.reset();
        ConfigPanels::install(nullptr);
    }

    // The activation wait matters for tests that type into editors or press keys. A failed ASSERT
    // here returns from open() only; the calling test carries on.
    void open()
    {
        collection = std::make_unique<ItemCollection>();
        window = std::make_unique<ConfigWindow>(*collection);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Gives back the absolute path, ready to be a panel's answer or a dropped URL. The name may
    // contain a folder, as in "Photos/a.jpg", which the test creates first with folder().
    QString file(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = home + QLatin1Char('/') + name;
        writeBytes(path, bytes);
        return path;
    }
    // With a name ending in .app, such a plain folder is enough for the outline to list it as an
    // application.
    QString folder(const QString& name)
    {
        const QString path = home + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    // Sends mouse events instead of calling userClickedButton(), so a disabled button would not
    // react, just as for a user.
    void click(ConfigWindow::ButtonTag tag) { QTest::mouseClick(window->button(tag), Qt::LeftButton); }
    // Fetched anew at each use: a plain QModelIndex is not kept up to date when rows are inserted,
    // moved or removed.
    QModelIndex row(int r, const QModelIndex& parent = {}, int column = 0)
    {
        return window->model()->index(r, column, parent);
    }
    // The middle of a row means a drop onto that item, in the viewport coordinates that drop()
    // expects.
    QPoint centreOf(const QModelIndex& index) { return window->outline()->visualRect(index).center(); }
    // One pixel below the row's top edge, so the drop counts as between rows, before this one, and
    // not onto it. A row whose rectangle starts at (0, 40) gives (20, 41).
    QPoint topEdgeOf(const QModelIndex& index) { return window->outline()->visualRect(index).topLeft() + QPoint(20, 1); }
    // Four pixels above the viewport's bottom: a height of 300 gives (20, 296). This is empty
    // space only while the expanded rows don't fill the view.
    QPoint belowAll()
    {
        QTreeView* view = window->outline();
        return QPoint(20, view->viewport()->height() - 4);
    }
    // Drops on the outline as the desktop would deliver it.
    int drop(const QMimeData* mime, const QPoint& at)
    {
        // Both move and copy are offered, and the outline picks. The result is the operation
        // carried out, with OperationNone for a refused drop.
        return ScriptedDragSession::dropOn(window->outline()->viewport(), at, mime, Qt::MoveAction | Qt::CopyAction);
    }
    // The caller keeps ownership and must hold the result until the drop is over, as drop() takes
    // a bare pointer.
    std::unique_ptr<QMimeData> filesMime(const QStringList& paths)
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        return mime;
    }
    // What a drag of those rows would carry.
    std::unique_ptr<QMimeData> dragOf(const QModelIndexList& rows)
    {
        // The model's mimeData() hands its result to the caller, who must delete it. It is null
        // when the rows may not be dragged, which tests read as false.
        return std::unique_ptr<QMimeData>(window->model()->mimeData(rows));
    }
    QStringList topNames()
    {
        QStringList out;
        for (int r = 0; r < window->model()->rowCount(); ++r)
            out.append(row(r).data().toString());
        return out;
    }
    QStringList childNames(const QModelIndex& parent)
    {
        QStringList out;
        for (int r = 0; r < window->model()->rowCount(parent); ++r)
            out.append(row(r, parent).data().toString());
        return out;
    }

    QString home;
    // Borrowed: ConfigPanels was handed the object in SetUp(), so it is not deleted here.
    FakeConfigPanels* panels = nullptr;
    // Declared before the window, so that even plain member destruction, which runs in reverse
    // order, ends the window first.
    std::unique_ptr<ItemCollection> collection;
    std::unique_ptr<ConfigWindow> window;
};

} // namespace

TEST_F(ConfigWindowTest, AddedItemsGroupsAndWorksetsAreWrittenByApply)
{
    open();
    EXPECT_FALSE(window->button(ConfigWindow::ApplyTag)->isEnabled());
    // The next Add takes these two paths as the panel's answer.
    panels->items = QStringList{folder("Mail.app"), file("notes.txt")};
    click(ConfigWindow::AddTag);
    click(ConfigWindow::NewGroupTag);
    click(ConfigWindow::NewWorksetTag);
    // The application loses its extension in the list, while the document keeps its own.
    EXPECT_EQ(topNames(), (QStringList{"Mail", "notes.txt", "Untitled Group", "Untitled Workset"}));
    EXPECT_EQ(row(0, {}, ItemOutlineModel::TypeColumn).data().toString(), LP_APPLICATION_TYPE);
    EXPECT_TRUE(window->button(ConfigWindow::ApplyTag)->isEnabled());
    EXPECT_FALSE(QFile::exists(ItemCollection::dataPath())) << "edits stay in memory until applied";

    click(ConfigWindow::ApplyTag);
    EXPECT_FALSE(window->button(ConfigWindow::ApplyTag)->isEnabled());
    // Reads the file just written, so a window that only cleared its own unsaved state would fail
    // here.
    ItemCollection reread;
    EXPECT_EQ(names(reread.allItems()), (QStringList{"Mail", "notes.txt", "Untitled Group", "Untitled Workset"}));
    EXPECT_TRUE(reread.itemAtIndex(2)->isGroup());
    EXPECT_TRUE(reread.itemAtIndex(3)->isWorkset());

    // A cancelled panel changes nothing.
    panels->items.reset();
    click(ConfigWindow::AddTag);
    EXPECT_EQ(window->model()->rowCount(), 4);
    EXPECT_FALSE(window->button(ConfigWindow::ApplyTag)->isEnabled());
}

TEST_F(ConfigWindowTest, DropsAddFilesApplicationsAndFolderGroups)
{
    writeItems(QVariantList{group("Tools", {})});
    open();
    // The entry a.jpg is written into the folder before the drop, so the new folder group has one
    // child to show.
    const QString photos = folder("Photos");
    file("Photos/a.jpg");
    auto fromOutside = filesMime({folder("Term.app"), file("todo.txt")});
    EXPECT_NE(drop(fromOutside.get(), belowAll()), DragPasteboard::OperationNone);
    EXPECT_EQ(topNames(), (QStringList{"Tools", "Term", "todo.txt"}));
    EXPECT_EQ(row(1, {}, ItemOutlineModel::TypeColumn).data().toString(), LP_APPLICATION_TYPE);

    // A folder dropped onto a group becomes a folder group at the end of the top level.
    auto folderDrop = filesMime({photos});
    EXPECT_NE(drop(folderDrop.get(), centreOf(row(0))), DragPasteboard::OperationNone);
    EXPECT_EQ(topNames(), (QStringList{"Tools", "Term", "todo.txt", "Photos"}));
    EXPECT_EQ(window->model()->rowCount(row(0)), 0);
    EXPECT_EQ(childNames(row(3)), QStringList{"a.jpg"});

    // A new file dropped onto a group goes into it.
    auto intoGroup = filesMime({file("plan.txt")});
    EXPECT_NE(drop(intoGroup.get(), centreOf(row(0))), DragPasteboard::OperationNone);
    EXPECT_EQ(childNames(row(0)), QStringList{"plan.txt"});

    // Nothing is dropped among a folder group's entries: they come from the folder.
    auto refused = filesMime({file("other.txt")});
    // The entry needs a place on screen to be aimed at; inside a collapsed parent visualRect() is
    // empty.
    window->outline()->expand(row(3));
    EXPECT_EQ(drop(refused.get(), centreOf(row(0, row(3)))), DragPasteboard::OperationNone);
    EXPECT_EQ(window->model()->rowCount(row(3)), 1);
    EXPECT_EQ(window->model()->rowCount(), 4);

    click(ConfigWindow::ApplyTag);
    ItemCollection reread;
    ASSERT_EQ(reread.totalItemCount(), 4);
    EXPECT_EQ(reread.itemAtIndex(3)->asGroup()->representedFolder(), photos);
    EXPECT_EQ(reread.itemAtIndex(0)->asGroup()->itemPathArray(), QStringList{home + "/plan.txt"});
}

TEST_F(ConfigWindowTest, DraggingReordersAndRegroupsItemsButNeverGroups)
{
    // The starting rows are a 0, b 1, G 2, W 3 and c 4; the row numbers below follow from each
    // move.
    writeItems(QVariantList{doc("a", file("a")), doc("b", file("b")), group("G", {doc("in", file("in"))}),
                            workset("W", {}), doc("c", file("c"))});
    open();
    // Reorder: c dropped above a.
    auto drag = dragOf({row(4)});
    ASSERT_TRUE(drag);
    drop(drag.get(), topEdgeOf(row(0)));
    // Still five rows, so c was moved and not copied.
    EXPECT_EQ(topNames(), (QStringList{"c", "a", "b", "G", "W"}));

    // Regroup: b dropped onto the workset, then the group's member out onto the empty space.
    drag = dragOf({row(2)});
    // With c now at the top, b is row 2 and the workset row 4. Once b has left the top level, the
    // workset is row 3.
    drop(drag.get(), centreOf(row(4)));
    EXPECT_EQ(topNames(), (QStringList{"c", "a", "G", "W"}));
    EXPECT_EQ(childNames(row(3)), QStringList{"b"});
    window->outline()->expand(row(2));
    drag = dragOf({row(0, row(2))});
    drop(drag.get(), belowAll());
    EXPECT_EQ(topNames(), (QStringList{"c", "a", "G", "W", "in"}));
    EXPECT_EQ(window->model()->rowCount(row(2)), 0);

    // Groups and worksets are not dragged at all.
    EXPECT_FALSE(dragOf({row(2)}));
    // Row 0 is c, which could be dragged alone; one workset among the rows refuses the whole drag.
    EXPECT_FALSE(dragOf({row(0), row(3)}));

    click(ConfigWindow::ApplyTag);
    ItemCollection reread;
    EXPECT_EQ(names(reread.allItems()), (QStringList{"c", "a", "G", "W", "in"}));
    EXPECT_EQ(reread.itemAtIndex(3)->asGroup()->itemPathArray(), QStringList{home + "/b"});
}

TEST_F(ConfigWindowTest, RenameTypeChangeAndDeleteThroughTheOutline)
{
    writeItems(QVariantList{doc("old name", file("x.txt")), app("Tool", file("tool")), group("G", {doc("m", file("m"))})});
    open();
    QTreeView* view = window->outline();

    view->setCurrentIndex(row(0));
    view->edit(row(0));
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // Selecting the old text makes the typed name replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "new name");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on the next turn
    EXPECT_EQ(row(0).data().toString(), QStringLiteral("new name"));
    EXPECT_TRUE(window->button(ConfigWindow::ApplyTag)->isEnabled());

    const QModelIndex type = row(1, {}, ItemOutlineModel::TypeColumn);
    view->setCurrentIndex(type);
    view->edit(type);
    auto* combo = view->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    combo->setCurrentText(LP_DOCUMENT_TYPE);
    // Qt sends activated only for a user's choice, and setCurrentText() does not count as one, so
    // the signal is sent by hand.
    emit combo->activated(combo->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(type.data().toString(), LP_DOCUMENT_TYPE);
    EXPECT_FALSE(window->model()->flags(row(2, {}, ItemOutlineModel::TypeColumn)) & Qt::ItemIsEditable)
        << "a group's type stays a group";

    // Delete the group's member and the first item, from the keyboard and the button.
    view->expand(row(2));
    // ClearAndSelect drops the earlier selection, so Delete takes the group's member and nothing
    // else.
    view->selectionModel()->select(row(0, row(2)), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(window->model()->rowCount(row(2)), 0);
    view->selectionModel()->select(row(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    click(ConfigWindow::DeleteTag);
    // With the first item gone, Tool moves up to row 0 and G to row 1, the indexes used on the
    // reread collection.
    EXPECT_EQ(topNames(), (QStringList{"Tool", "G"}));

    window->close(); // closing writes too
    ItemCollection reread;
    ASSERT_EQ(reread.totalItemCount(), 2);
    // Tool was written as an application, so this also shows that the type change was saved.
    EXPECT_TRUE(reread.itemAtIndex(0)->isDocument());
    EXPECT_EQ(reread.itemAtIndex(1)->asGroup()->count(), 0);
}

TEST_F(ConfigWindowTest, DockImageAndPreferenceMenuEntriesToggleAndWriteAtOnce)
{
    open();
    QAction* image = window->dockImageAction();
    EXPECT_EQ(image->text(), QStringLiteral("Set Dock Image..."));
    image->trigger(); // cancelled
    EXPECT_FALSE(QFile::exists(ItemCollection::preferencePath()));
    panels->image = file("tile.png");
    image->trigger();
    EXPECT_EQ(image->text(), QStringLiteral("Remove Dock Image"));
    // A temporary collection reads the preferences from disk. Apply was not clicked, so the action
    // itself must have saved them.
    EXPECT_EQ(ItemCollection().imagePath(), home + "/tile.png");
    image->trigger();
    EXPECT_EQ(image->text(), QStringLiteral("Set Dock Image..."));
    EXPECT_FALSE(ItemCollection().imagePath());
    // Removing the image clears the setting but leaves the preference file in place.
    EXPECT_TRUE(QFile::exists(ItemCollection::preferencePath()));

    QAction* preferences = window->preferenceMenuAction();
    EXPECT_EQ(preferences->text(), QStringLiteral("Hide Preference Menu"));
    preferences->trigger();
    EXPECT_EQ(preferences->text(), QStringLiteral("Show Preference Menu"));
    EXPECT_FALSE(ItemCollection().showsPreferences());
    preferences->trigger();
    EXPECT_TRUE(ItemCollection().showsPreferences());
}

// Closing with edits that cannot be saved asks; the default answer keeps the window and the edits,
// "close anyway" lets them go. Edits that are saved close without a question.
TEST_F(ConfigWindowTest, ClosingWithEditsThatCannotBeSavedKeepsTheWindowUnlessTheUserLetsThemGo)
{
    open();
    click(ConfigWindow::NewGroupTag);
    const QString items = ItemCollection::dataPath();
    {
        // The rename step of a save fails for as long as this object lives, which covers both
        // attempts to close in this block.
        AtomicFile::FaultForTesting fault(AtomicFile::Step::Rename);
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        // An ASSERT, because first() on an empty list is not allowed.
        ASSERT_EQ(panels->closeQuestions.size(), 1);
        EXPECT_TRUE(panels->closeQuestions.first().startsWith("The launcher items could not be saved."));
        EXPECT_TRUE(window->button(ConfigWindow::ApplyTag)->isEnabled());
        EXPECT_EQ(window->model()->rowCount(), 1);

        panels->closeAnyway = true;
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        // Questions add up over the test: the first close asked one, this one the second.
        EXPECT_EQ(panels->closeQuestions.size(), 2);
    }
    // Closing anyway discarded the group; nothing was written on the way out.
    EXPECT_FALSE(QFile::exists(items));

    window.reset();
    collection.reset();
    // The new collection starts empty, as no file was saved, so the single group counted at the
    // end comes from this second window.
    open();
    click(ConfigWindow::NewGroupTag);
    EXPECT_TRUE(window->close());
    // Still 2, so the close that could save asked nothing, even though closeAnyway is still set.
    EXPECT_EQ(panels->closeQuestions.size(), 2);
    EXPECT_EQ(ItemCollection().totalItemCount(), 1);
}

TEST_F(ConfigWindowTest, AFailedApplyIsShownAndKeepsTheEdits)
{
    open();
    click(ConfigWindow::NewGroupTag);
    {
        // The fault ends with the block, so the second Apply below can succeed with the edit that
        // was kept.
        AtomicFile::FaultForTesting fault(AtomicFile::Step::Rename);
        click(ConfigWindow::ApplyTag);
    }
    ASSERT_EQ(panels->alerts.size(), 1);
    EXPECT_TRUE(panels->alerts.first().startsWith("The launcher items could not be saved."));
    EXPECT_TRUE(window->button(ConfigWindow::ApplyTag)->isEnabled());
    click(ConfigWindow::ApplyTag);
    EXPECT_EQ(ItemCollection().totalItemCount(), 1);
}

// Two copies of the editor over one item file, as a second Configure... used to make: each
// window's Apply must never silently drop what the other wrote.
TEST_F(ConfigWindowTest, AnotherWritersItemsAreReadWhileNothingIsUnsavedAndNeverWrittenOverUnasked)
{
    writeItems(QVariantList{app("Mail", "/Applications/Mail.app")});
    open();
    ItemCollection otherCollection;
    // Never shown, so it is driven through userClickedButton() and saveContents() instead of the
    // mouse. Being local to the test, it is destroyed before TearDown() removes the panels.
    ConfigWindow other(otherCollection);

    // The other copy adds a group and applies: this one, with nothing unsaved, shows it.
    other.userClickedButton(ConfigWindow::NewGroupTag);
    ASSERT_TRUE(other.saveContents());
    // The other window's save is noticed through the event loop some time later, so the comparison
    // is retried until it holds or times out.
    QTRY_COMPARE(topNames(), (QStringList{"Mail", "Untitled Group"}));
    EXPECT_FALSE(window->button(ConfigWindow::ApplyTag)->isEnabled());

    // Both edit; the other applies first. This Apply asks, and a No writes nothing.
    click(ConfigWindow::NewWorksetTag);
    other.userClickedButton(ConfigWindow::NewGroupTag);
    ASSERT_TRUE(other.saveContents());
    // A fixed wait, because the expected outcome is that nothing changes: it gives the window time
    // to notice the file and wrongly reload.
    QTest::qWait(100);
    EXPECT_EQ(topNames(), (QStringList{"Mail", "Untitled Group", "Untitled Workset"})) << "unsaved edits stay";
    panels->goOn = false;
    click(ConfigWindow::ApplyTag);
    ASSERT_EQ(panels->questions.size(), 1);
    EXPECT_TRUE(panels->questions.first().startsWith("The launcher items were changed by another program."));
    // The file holds the other window's two groups, and this window's workset is absent.
    EXPECT_EQ(names(ItemCollection().allItems()), (QStringList{"Mail", "Untitled Group", "Untitled Group"}));
    EXPECT_TRUE(window->button(ConfigWindow::ApplyTag)->isEnabled());
    // Closing does not ask the same question again, nor write.
    EXPECT_FALSE(window->saveContents());
    EXPECT_EQ(panels->questions.size(), 1);

    // Apply asks again, and a Yes writes this window's items.
    panels->goOn = true;
    click(ConfigWindow::ApplyTag);
    EXPECT_EQ(panels->questions.size(), 2);
    // The lists are not merged: the other window's second group is replaced by this window's
    // workset.
    EXPECT_EQ(names(ItemCollection().allItems()), (QStringList{"Mail", "Untitled Group", "Untitled Workset"}));
    EXPECT_FALSE(window->button(ConfigWindow::ApplyTag)->isEnabled());
    // Its own save is no change by someone else.
    click(ConfigWindow::NewGroupTag);
    click(ConfigWindow::ApplyTag);
    EXPECT_EQ(panels->questions.size(), 2);
    // The three items written before plus the new group.
    EXPECT_EQ(ItemCollection().totalItemCount(), 4);
}

TEST_F(ConfigWindowTest, TheOutlineDrawsTheIconsItAlwaysDrew)
{
    // The group and workset icons are made when first drawn; they are the style's and the theme's.
    writeItems(QVariantList{group("Tools", {doc("a", file("a.txt"))}), workset("Set", {doc("a", home + "/a.txt")}),
                            group("More", {}), doc("b", file("b.txt"))});
    open();
    QStyle* style = QApplication::style();
    // From here on the locals folder and workset hide the helper functions of the same names.
    const QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
    const QIcon workset = QIcon::fromTheme(QStringLiteral("folder-documents"),
                                           style->standardIcon(QStyle::SP_FileDialogDetailedView));
    // QIcon has no equality operator, so icons are compared by the 16x16 picture they give.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const auto iconAt = [&](int r) { return row(r).data(Qt::DecorationRole).value<QIcon>(); };
    EXPECT_EQ(picture(iconAt(0)), picture(folder));
    EXPECT_EQ(picture(iconAt(1)), picture(workset));
    EXPECT_EQ(picture(iconAt(2)), picture(folder));
    // Equal keys mean the same shared icon, which is stricter than two icons that look alike.
    EXPECT_EQ(iconAt(0).cacheKey(), iconAt(2).cacheKey()) << "one icon for every group";
    EXPECT_FALSE(iconAt(3).isNull());
    window->outline()->expand(row(0));
    // Grabbing the viewport makes the outline paint its rows, the child included.
    EXPECT_FALSE(window->outline()->viewport()->grab().isNull());
    EXPECT_EQ(picture(row(0, row(0)).data(Qt::DecorationRole).value<QIcon>()), picture(iconAt(3)))
        << "documents show their file's icon, inside a group as at the top";
}

TEST_F(ConfigWindowTest, TheOutlineLooksTheSameWhenItsIconsWereMadeAhead)
{
    // At start, with a long list, the image plug-ins load on a second thread and the file icon and
    // the groups' icon are made before the window; the settled outline must be the one made
    // without that.
    QVariantList items{doc("missing", home + "/gone.txt"), doc("text", file("notes.txt", "words")),
                       app("Tool", folder("Tool.app")), group("Tools", {doc("a", home + "/a.txt")}),
                       workset("Set", {})};
    // With the five items above this makes 45 top-level rows. No file is written for these paths.
    for (int i = 0; i < 40; ++i)
        items.append(doc(QStringLiteral("doc %1").arg(i), home + QStringLiteral("/doc%1.txt").arg(i)));
    writeItems(items);
    // Opens the window, lets it settle, takes its picture and tears it down again, so both passes
    // go through the same steps. A null icon skips the check for the one made ahead.
    const auto settled = [this](const QIcon& folderAhead) {
        open();
        if (!folderAhead.isNull())
            EXPECT_EQ(row(3).data(Qt::DecorationRole).value<QIcon>().cacheKey(), folderAhead.cacheKey())
                << "the group shows the icon made ahead";
        window->outline()->expand(row(3));
        QTest::qWait(50);
        const QImage picture = window->grab().toImage();
        window.reset();
        collection.reset();
        return picture;
    };
    // Empties the shared cache, so that icons left by earlier tests don't stand in for those made
    // here.
    FileIconCache::shared().clear();
    QIcon folderAhead;
    {
        // The jthread joins at the end of this block, so the plug-ins are loaded before the window
        // opens, while the two icons below are made alongside it.
        const std::jthread plugins(StartWarmUps::loadImagePlugins);
        FileIconCache::shared().iconForFile(QString());
        folderAhead = ItemOutlineModel::makeFolderIconAhead();
    }
    const QImage ahead = settled(folderAhead);
    // Cleared again, or the second pass would draw with the file icons the first one cached.
    FileIconCache::shared().clear();
    const QImage asBefore = settled(QIcon());
    // Two null images compare equal, so the comparison below needs a real picture to mean
    // anything.
    EXPECT_FALSE(ahead.isNull());
    EXPECT_EQ(ahead, asBefore);
}
