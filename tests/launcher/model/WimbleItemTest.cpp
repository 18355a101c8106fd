/*
 * Exercises items and groups in memory: how a path or a dictionary becomes an item, how members
 * move within and between groups, and how a folder is shown as a group. Groups own their members
 * through shared pointers while a member knows its parent group, so the move tests watch items
 * through weak pointers to see that ownership and the parent link stay in step. The last test goes
 * from dictionary to objects and back, and expects the same dictionary.
 */
#include "LauncherTestFiles.h"
#include "TestEnvironment.h"
#include "WimbleItem.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Wimble;
using namespace LauncherTestFiles;

// An .app path loses its suffix and becomes an application, while other files keep their full name
// as documents. A desktop entry is an application named by its Name key only when its Type is
// Application: the Link entry stays a document called readme.desktop. The Mail, notes and archive
// paths are never created by the test.
TEST(WimbleItem, ItemFromPathTakesNameAndTypeFromThePath)
{
    const QString home = TestEnvironment::freshHome();
    QDir().mkpath(home + QStringLiteral("/Folder"));
    writeBytes(home + QStringLiteral("/Editor.desktop"),
               "[Desktop Entry]\nType=Application\nName=Plain Editor\nExec=editor %F\n");
    writeBytes(home + QStringLiteral("/readme.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=http://x\n");
    struct Case
    {
        QString path;
        QString name;
        QString type;
    };
    const Case cases[] = {
        {QStringLiteral("/Applications/Mail.app"), QStringLiteral("Mail"), LP_APPLICATION_TYPE},
        {QStringLiteral("/Users/u/notes.txt"), QStringLiteral("notes.txt"), LP_DOCUMENT_TYPE},
        {QStringLiteral("/Users/u/archive.tar.gz"), QStringLiteral("archive.tar.gz"), LP_DOCUMENT_TYPE},
        {home + QStringLiteral("/Folder"), QStringLiteral("Folder"), LP_DOCUMENT_TYPE},
        {home + QStringLiteral("/Editor.desktop"), QStringLiteral("Plain Editor"), LP_APPLICATION_TYPE},
        {home + QStringLiteral("/readme.desktop"), QStringLiteral("readme.desktop"), LP_DOCUMENT_TYPE},
    };
    for (const Case& c : cases) {
        const WimbleItem::Ptr item = WimbleItem::withPath(c.path);
        EXPECT_EQ(item->name(), c.name) << c.path.toStdString();
        EXPECT_EQ(item->type(), c.type) << c.path.toStdString();
        EXPECT_EQ(item->path(), c.path);
        EXPECT_FALSE(item->inGroup());
    }
}

// A group of four named items, for the move cases.
static std::shared_ptr<WimbleGroup> abcd()
{
    auto group = std::make_shared<WimbleGroup>(QStringLiteral("G"));
    for (const char* name : {"a", "b", "c", "d"})
        group->addObject(std::make_shared<WimbleItem>(doc(QString::fromLatin1(name), QStringLiteral("/x/") + QLatin1String(name))));
    return group;
}

// Lists the members in order through the public index, so the expected lists also check count()
// and objectAtIndex().
static QStringList memberNames(WimbleGroup& group)
{
    QStringList out;
    for (int i = 0; i < group.count(); ++i)
        out.append(group.objectAtIndex(i)->name());
    return out;
}

TEST(WimbleItem, MovesReorderAndRefuseIndexesOutsideTheList)
{
    struct Case
    {
        int from;
        int to;
        bool moved;
        QStringList after;
    };
    // The target index is counted before the item is taken out. Moving b from 1 to 3 puts it in
    // front of d, which stood at 3, so it ends at index 2: a, c, b, d. Targets run from 0 to the
    // count, and a refused move leaves the order as it was.
    const Case cases[] = {
        {1, 3, true, {"a", "c", "b", "d"}},
        {3, 0, true, {"d", "a", "b", "c"}},
        {0, 4, true, {"b", "c", "d", "a"}}, // the count itself: to the end
        {2, 2, true, {"a", "b", "c", "d"}},
        {1, -1, false, {"a", "b", "c", "d"}},
        {1, 5, false, {"a", "b", "c", "d"}},
        {1, 1000000, false, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        auto group = abcd();
        // The watch is weak, so once the move is over only the group can be keeping the item
        // alive; a move that dropped it would show as expired.
        std::weak_ptr<WimbleItem> watched = group->objectAtIndex(c.from);
        EXPECT_EQ(group->moveItem(watched.lock().get(), c.to), c.moved) << c.from << "->" << c.to;
        EXPECT_EQ(memberNames(*group), c.after) << c.from << "->" << c.to;
        EXPECT_FALSE(watched.expired());
        EXPECT_TRUE(watched.lock()->isMemberOfGroup(group.get()));
    }

    auto group = abcd();
    auto stranger = std::make_shared<WimbleItem>(doc(QStringLiteral("z"), QStringLiteral("/z")));
    EXPECT_FALSE(group->moveItem(stranger.get(), 0)) << "an item that is not a member is not inserted";
    EXPECT_EQ(group->count(), 4);
    // With four members, index 5 and index -1 are both refused, and the count stays 4.
    EXPECT_FALSE(group->addObject(stranger, 5));
    EXPECT_FALSE(group->addObject(stranger, -1));
    EXPECT_EQ(group->count(), 4);
}

TEST(WimbleItem, MovingBetweenHoldersKeepsTheOnlyReferenceAlive)
{
    auto from = abcd();
    auto to = std::make_shared<WimbleGroup>(QStringLiteral("To"));
    std::weak_ptr<WimbleItem> watched = from->objectAtIndex(2);
    WimbleItem* raw = watched.lock().get();
    // The holders own the item; nothing else does while it moves.
    to->addObject(from->objectAtIndex(2));
    // An assertion rather than an expectation, because raw is dereferenced below and would dangle
    // if the item had died.
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(memberNames(*from), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(memberNames(*to), QStringList{"c"});
    EXPECT_TRUE(raw->isMemberOfGroup(to.get()));

    // Into the same holder again, at an index: it lands where asked, once.
    to->addObject(from->objectAtIndex(0), 0);
    to->addObject(to->objectAtIndex(1), 0);
    // Adding a at index 0 gives a, c. Adding c, then at index 1, again at 0 must first take it out
    // of its old place, giving c, a and not a second c.
    EXPECT_EQ(memberNames(*to), (QStringList{"c", "a"}));

    // A member that outlives its group no longer names it.
    WimbleItem::Ptr survivor = to->objectAtIndex(0);
    // Destroys the group while survivor still holds c, so c outlives the parent it was pointing
    // to.
    to.reset();
    EXPECT_EQ(survivor->parentGroup(), nullptr);
    survivor->removeFromParentGroup(); // nothing to leave; must not touch the freed group
}

TEST(WimbleItem, FolderGroupListsVisibleEntriesAndFoldersAsGroups)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath(QStringLiteral(".DS_Store")), "x");
    writeBytes(folder.filePath(QStringLiteral("Photo.jpg")), "jpg");
    // Makes Safari.app a real folder with one subfolder, Contents.
    QDir().mkpath(folder.filePath(QStringLiteral("Safari.app/Contents")));
    auto group = WimbleGroup::folderGroup(folder.path());
    // Creating the group does not read the folder; the first count() does, which is why
    // itemsLoaded() turns true between these checks.
    EXPECT_FALSE(group->itemsLoaded());
    ASSERT_EQ(group->count(), 2);
    EXPECT_TRUE(group->itemsLoaded());
    const WimbleItem::Ptr photo = group->objectAtIndex(0);
    const WimbleItem::Ptr safari = group->objectAtIndex(1);
    EXPECT_EQ(photo->name(), QStringLiteral("Photo.jpg"));
    EXPECT_TRUE(photo->isDocument());
    // Inside a folder group an .app folder keeps its full name and is a group, whereas withPath()
    // on an .app path gives an application without the suffix.
    EXPECT_EQ(safari->name(), QStringLiteral("Safari.app"));
    ASSERT_TRUE(safari->isGroup());
    EXPECT_EQ(safari->asGroup()->representedFolder(), folder.filePath(QStringLiteral("Safari.app")));
    EXPECT_EQ(safari->asGroup()->count(), 1); // its Contents folder, built on first use
    EXPECT_EQ(group->objectAtIndex(2), nullptr) << "the index equal to the count answers none";
    EXPECT_EQ(group->objectAtIndex(-1), nullptr);
}

TEST(WimbleItem, GroupsRebuildMembersOfTheirOwnClassFromDictionaries)
{
    const QVariantMap inner = group(QStringLiteral("Inner"), {doc(QStringLiteral("d"), QStringLiteral("/d"))});
    QVariantMap outer = group(QStringLiteral("Outer"), {inner, workset(QStringLiteral("W"), {app(QStringLiteral("A"), QStringLiteral("/A.app"))}),
                                                        app(QStringLiteral("B"), QStringLiteral("/B.app"))});
    outer.insert(QStringLiteral("SOMETHING_ELSE"), 42);
    auto built = std::dynamic_pointer_cast<WimbleGroup>(WimbleItem::fromDictionary(outer));
    // The cast gives null if the dictionary did not become a group, so this has to hold before
    // built is used.
    ASSERT_TRUE(built);
    ASSERT_EQ(built->count(), 3);
    WimbleGroup* innerGroup = built->objectAtIndex(0)->asGroup();
    ASSERT_TRUE(innerGroup);
    EXPECT_EQ(innerGroup->count(), 1);
    EXPECT_TRUE(dynamic_cast<WimbleWorkset*>(built->objectAtIndex(1).get()));
    EXPECT_TRUE(built->objectAtIndex(1)->isWorkset());
    EXPECT_EQ(built->objectAtIndex(1)->asGroup()->itemPathArray(), QStringList{"/A.app"});
    EXPECT_EQ(built->itemForPath(QStringLiteral("/B.app"))->name(), QStringLiteral("B"));
    EXPECT_EQ(built->itemForPath(QStringLiteral("/d")), nullptr) << "direct members only";
    // The map comparison goes all the way down, so the members of Inner and W have to come back
    // unchanged too.
    EXPECT_EQ(built->contentsForSaving(), outer) << "saving gives back what was read, unknown keys included";
}
