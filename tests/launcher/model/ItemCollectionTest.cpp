/*
 * Checks the launcher's item tree and preferences by what reaches the disk: a test edits one
 * collection, saves it and lets a second one read the file back. A collection reads its file when
 * it is made, so the home and the file must be ready before that. With auto-reload on, an item
 * query may read the file again and remember it, which makes the order of calls inside a test
 * matter. The fixture gathers the reports about damaged files, and tests that go through several
 * files take a new home for each.
 */
#include "AtomicFile.h"
#include "DamagedFiles.h"
#include "ItemCollection.h"
#include "LauncherTestFiles.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Wimble;
using namespace LauncherTestFiles;

namespace {

// A fresh HOME, and the damage reports made meanwhile.
class ItemCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        // The reporter writes into this fixture, so TearDown has to take it away before the
        // fixture is destroyed.
        DamagedFiles::setReporter([this](const QString& message) { reports.append(message); });
    }
    void TearDown() override { DamagedFiles::setReporter({}); }

    QString home;
    QStringList reports;
};

} // namespace

TEST_F(ItemCollectionTest, SavedTreeReadsBackItemsGroupsFolderGroupsAndWorksets)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath(QStringLiteral("one.txt")), "1");
    {
        ItemCollection collection;
        EXPECT_EQ(collection.totalItemCount(), 0) << "no file: an empty launcher";
        // These two take indexes 0 and 1, followed by Tools at 2, Morning at 3 and the folder
        // group at 4. The lookups by index below rely on this order.
        collection.addItemPaths({QStringLiteral("/opt/Mail.app"), QStringLiteral("/home/u/notes.txt")});
        collection.addNewGroupNamed(QStringLiteral("Tools"));
        collection.addNewWorksetNamed(QStringLiteral("Morning"));
        collection.addObject(WimbleGroup::folderGroup(folder.path()));
        WimbleGroup* tools = collection.itemAtIndex(2)->asGroup();
        tools->addObject(WimbleItem::withPath(QStringLiteral("/opt/Term.app")));
        auto inner = std::make_shared<WimbleGroup>(QStringLiteral("Inner"));
        // The group is added first and filled afterwards. The tree shares the object, so the late
        // member is saved as well.
        tools->addObject(inner);
        inner->addObject(std::make_shared<WimbleWorkset>(QStringLiteral("Nested set")));
        collection.itemAtIndex(3)->asGroup()->addObject(WimbleItem::withPath(QStringLiteral("/home/u/todo.txt")));
        EXPECT_TRUE(collection.isDirty());
        QString error;
        ASSERT_TRUE(collection.save(&error)) << error.toStdString();
        EXPECT_FALSE(collection.isDirty());
    }
    ItemCollection reread;
    // Only the top level is counted: the members of Tools and Morning are not among the five.
    ASSERT_EQ(reread.totalItemCount(), 5);
    // An application's name loses its ".app", a document keeps its suffix, and a folder group is
    // called after the last part of its path.
    EXPECT_EQ(names(reread.allItems()), (QStringList{"Mail", "notes.txt", "Tools", "Morning", folder.path().section('/', -1)}));
    EXPECT_TRUE(reread.itemAtIndex(0)->isApplication());
    EXPECT_TRUE(reread.itemAtIndex(1)->isDocument());
    WimbleGroup* tools = reread.itemAtIndex(2)->asGroup();
    ASSERT_TRUE(tools);
    ASSERT_EQ(tools->count(), 2);
    WimbleGroup* inner = tools->objectAtIndex(1)->asGroup();
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->count(), 1);
    // asGroup() answers for a workset as well, so only the cast shows that the kind survived the
    // file.
    EXPECT_TRUE(dynamic_cast<WimbleWorkset*>(inner->objectAtIndex(0).get())) << "a member workset stays a workset";
    EXPECT_TRUE(dynamic_cast<WimbleWorkset*>(reread.itemAtIndex(3).get()));
    EXPECT_EQ(reread.itemAtIndex(3)->asGroup()->itemPathArray(), QStringList{"/home/u/todo.txt"});
    WimbleGroup* folderGroup = reread.itemAtIndex(4)->asGroup();
    EXPECT_EQ(folderGroup->representedFolder(), folder.path());
    // The one member is the file written into the folder at the start of the test.
    EXPECT_EQ(folderGroup->count(), 1);
    // The search goes into groups: this application lies inside Tools.
    EXPECT_EQ(reread.itemForPath(QStringLiteral("/opt/Term.app"))->name(), QStringLiteral("Term"));
    EXPECT_EQ(reread.itemForPath(QStringLiteral("/home/u/todo.txt"))->name(), QStringLiteral("todo.txt"))
        << "found in a workset, with no match among the groups";
    EXPECT_EQ(reread.itemForPath(QStringLiteral("/nowhere")), nullptr);
    EXPECT_TRUE(reread.alreadyContainsNamedItem(QStringLiteral("Tools")));
    // Unlike the search by path, the name check stays at the top level. Term exists, but only
    // inside Tools.
    EXPECT_FALSE(reread.alreadyContainsNamedItem(QStringLiteral("Term")));
}

TEST_F(ItemCollectionTest, EditsOfNestedItemsMarkTheCollectionForSaving)
{
    writeItems(QVariantList{group(QStringLiteral("G"), {doc(QStringLiteral("x"), QStringLiteral("/x"))})});
    ItemCollection collection;
    EXPECT_FALSE(collection.isDirty()) << "a load is no change";
    EXPECT_TRUE(collection.save()) << "nothing to write";
    // The renamed item sits inside a group, so its change has to travel up to the collection
    // before isDirty() can show it.
    collection.itemAtIndex(0)->asGroup()->objectAtIndex(0)->setName(QStringLiteral("renamed"));
    EXPECT_TRUE(collection.isDirty());
    {
        // The fault lasts as long as this object. At the end of the block writing works again, and
        // the save after it must carry the rename that failed here.
        AtomicFile::FaultForTesting fault(AtomicFile::Step::Write);
        QString error;
        EXPECT_FALSE(collection.save(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(collection.isDirty()) << "a failed save leaves the edits unsaved, not forgotten";
    }
    EXPECT_TRUE(collection.save());
    ItemCollection reread;
    EXPECT_EQ(reread.itemAtIndex(0)->asGroup()->objectAtIndex(0)->name(), QStringLiteral("renamed"));
}

TEST_F(ItemCollectionTest, AutoReloadSeesEveryRewriteEvenWithinOneSecond)
{
    writeItems(QVariantList{app(QStringLiteral("First"), QStringLiteral("/First.app"))});
    ItemCollection collection;
    collection.setAutoReloads(true);
    EXPECT_TRUE(collection.itemCollectionUpdated()) << "never read with a stamp: the first test answers yes";
    // The query reads the file and remembers its stamp, which is why the next test for an update
    // answers no.
    EXPECT_EQ(names(collection.allItems()), QStringList{"First"});
    EXPECT_FALSE(collection.itemCollectionUpdated());

    for (const char* next : {"Second", "Third"}) {
        writeItems(QVariantList{app(QString::fromLatin1(next), QStringLiteral("/x.app"))});
        EXPECT_TRUE(collection.itemCollectionUpdated()) << next;
        EXPECT_TRUE(collection.itemCollectionUpdated()) << "asking does not remember the new file";
        // The query finds nothing, yet it must still reload: the reading does not depend on there
        // being a match.
        EXPECT_FALSE(collection.itemsOfType(LP_GROUP_TYPE)) << "no groups: none";
        EXPECT_FALSE(collection.itemCollectionUpdated()) << "an item query reloaded and remembered it";
        EXPECT_EQ(names(collection.allItems()), QStringList{next});
    }

    // Without auto-reload the collection keeps what it read.
    collection.setAutoReloads(false);
    writeItems(QVariantList{});
    // The file now holds an empty list, so a count of 1 shows that the old items are still the
    // ones in memory.
    EXPECT_EQ(collection.totalItemCount(), 1);
    EXPECT_EQ(collection.itemAtIndex(0)->name(), QStringLiteral("Third"));
    // A file that goes away never counts as newer.
    QFile::remove(ItemCollection::dataPath());
    EXPECT_FALSE(collection.itemCollectionUpdated());
}

TEST_F(ItemCollectionTest, ItemsOfTypeAnswersNoneRatherThanAnEmptyList)
{
    ItemCollection collection;
    // The answer is an optional that stays empty when nothing matches, so callers test it before
    // they use the list.
    EXPECT_FALSE(collection.itemsOfType(LP_APPLICATION_TYPE));
    collection.addItemPath(QStringLiteral("/a.app"));
    collection.addItemPath(QStringLiteral("/b.txt"));
    collection.addItemPath(QStringLiteral("/c.app"));
    ASSERT_TRUE(collection.itemsOfType(LP_APPLICATION_TYPE));
    // Matches come in the order in which they were added, with the document between them left out.
    EXPECT_EQ(names(*collection.itemsOfType(LP_APPLICATION_TYPE)), (QStringList{"a", "c"}));
    EXPECT_FALSE(collection.itemsOfType(LP_GROUP_TYPE));
    EXPECT_FALSE(collection.itemsOfType(QString()));
    // The valid indexes are 0 to 2; one past the end gives null.
    EXPECT_EQ(collection.itemAtIndex(3), nullptr);
}

TEST_F(ItemCollectionTest, AFileNotOfTheLauncherShapeIsSetAsideAndAnEmptyLauncherOffered)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* reason; // told in the report
    };
    // The result is dereferenced unchecked, so the cases may hold only values that a property list
    // can express.
    auto xml = [](const QVariant& root) { return *PropertyList::toXml(root); };
    const QVariantMap document{{ITEM_NAME, "x"}, {ITEM_TYPE, "Document"}};
    // Takes the sound document and sets one key, so that each case is wrong in a single place.
    // Setting ITEM_NAME to 3 replaces the text "x", while setting ITEM_PATH to 7 adds a key.
    const auto with = [&document](const QString& key, const QVariant& value) {
        QVariantMap item = document;
        item.insert(key, value);
        return QVariantList{item};
    };
    // The first case gives its length, 9, because its text begins with a zero byte that would
    // otherwise end it. Its empty reason matches any report, so for that case only the number of
    // reports is tested.
    const Case cases[] = {
        {"not a property list", QByteArray("\x00\x01garbage", 9), ""},
        {"a dictionary at the root", xml(QVariantMap{{ITEM_NAME, "x"}}), "not a list of items"},
        {"a string among the items", xml(QVariantList{app("A", "/A.app"), QStringLiteral("oops")}), "not a dictionary"},
        {"an item without a type", xml(QVariantList{QVariantMap{{ITEM_NAME, "x"}}}), "no name or no type"},
        {"an item without a name", xml(QVariantList{QVariantMap{{ITEM_TYPE, "Document"}, {ITEM_PATH, "/x"}}}), "no name or no type"},
        {"a name that is a number", xml(with(ITEM_NAME, 3)), "no name or no type"},
        {"a path that is a number", xml(with(ITEM_PATH, 7)), "ITEM_PATH is not text"},
        {"a represented folder that is a list", xml(with(ITEM_PATH_WE_REPRESENT, QVariantList{})),
         "ITEM_PATH_WE_REPRESENT is not text"},
        {"a path and a folder both wrong: the path is told", xml(QVariantList{QVariantMap{{ITEM_NAME, "x"}, {ITEM_TYPE, "Document"},
                                                                               {ITEM_PATH_WE_REPRESENT, 8}, {ITEM_PATH, 7}}}),
         "ITEM_PATH is not text"},
        {"members that are not a list", xml(QVariantList{QVariantMap{{ITEM_NAME, "g"}, {ITEM_TYPE, "Group"}, {ITEM_MEMBERS, "x"}}}),
         "members are not a list"},
        {"a bad member deep down", xml(QVariantList{group("g", {group("h", {QVariantMap{{ITEM_TYPE, "Document"}}})})}),
         "no name or no type"},
    };
    for (const Case& c : cases) {
        // A new home for each case keeps the copies set aside earlier out of the count, and the
        // reports are emptied for the same reason.
        TestEnvironment::freshHome();
        reports.clear();
        writeBytes(ItemCollection::dataPath(), c.bytes);
        ItemCollection collection;
        EXPECT_EQ(collection.totalItemCount(), 0) << c.what;
        // The file is moved away, not copied, so the next start finds no file instead of the same
        // damage.
        EXPECT_FALSE(QFile::exists(ItemCollection::dataPath())) << c.what;
        const QStringList kept = damagedCopies(ItemCollection::dataPath());
        ASSERT_EQ(kept.size(), 1) << c.what;
        // damagedCopies gives bare file names, so the folder is put in front to read the kept
        // bytes.
        EXPECT_EQ(TestEnvironment::readFile(QFileInfo(ItemCollection::dataPath()).absolutePath() + '/' + kept.first()), c.bytes)
            << "the user's bytes are kept: " << c.what;
        ASSERT_EQ(reports.size(), 1) << c.what;
        EXPECT_TRUE(reports.first().contains(QLatin1String(c.reason))) << c.what << ": " << reports.first().toStdString();
    }

    // Keys the launcher does not know are carried along, not refused.
    TestEnvironment::freshHome();
    writeBytes(ItemCollection::dataPath(), xml(with(QStringLiteral("SOMETHING_ELSE"), 5)));
    EXPECT_EQ(ItemCollection().totalItemCount(), 1);
    EXPECT_TRUE(damagedCopies(ItemCollection::dataPath()).isEmpty());

    // The empty launcher works on: a save writes a sound file beside the kept one.
    TestEnvironment::freshHome();
    // A list is a sound root for the item file but not for the preference file.
    writeBytes(ItemCollection::preferencePath(), xml(QVariantList{}));
    ItemCollection collection;
    EXPECT_TRUE(collection.preferences().isEmpty());
    EXPECT_EQ(damagedCopies(ItemCollection::preferencePath()).size(), 1) << "the preference file must be a dictionary";
    collection.addItemPath(QStringLiteral("/a.app"));
    EXPECT_TRUE(collection.save());
    EXPECT_EQ(ItemCollection().totalItemCount(), 1);
}

TEST_F(ItemCollectionTest, PreferencesAreWrittenAtOnceAndReadWhenChanged)
{
    ItemCollection collection;
    EXPECT_FALSE(collection.hasPreferences());
    // The argument says whether to write even when there is nothing to keep.
    EXPECT_TRUE(collection.savePreferences(false));
    EXPECT_FALSE(collection.hasPreferences()) << "nothing to keep, not forced: nothing written";
    EXPECT_FALSE(collection.imagePath());
    EXPECT_TRUE(collection.showsPreferences());

    ASSERT_TRUE(collection.setWimbleImagePath(QStringLiteral("/pics/tile.png")));
    EXPECT_TRUE(collection.hasPreferences());
    ItemCollection reader;
    EXPECT_EQ(reader.imagePath(), QStringLiteral("/pics/tile.png"));
    // Asking here also remembers the file, so the second question answers no.
    // itemCollectionUpdated() differs: it goes on saying yes until an item query reloads.
    EXPECT_TRUE(reader.prefsChanged()) << "never read with a stamp";
    EXPECT_FALSE(reader.prefsChanged());

    ASSERT_TRUE(collection.setWimbleImagePath(std::nullopt));
    ASSERT_TRUE(collection.setWimbleShowsPreferences(false));
    // Two writes were made since the last question, and a single yes covers both.
    EXPECT_TRUE(reader.prefsChanged());
    EXPECT_FALSE(reader.imagePath());
    EXPECT_FALSE(reader.showsPreferences());

    // Removing the last key still writes the (now empty) file.
    QFile::remove(ItemCollection::preferencePath());
    ItemCollection fresh;
    fresh.setWimbleImagePath(QStringLiteral("/x.png"));
    ASSERT_TRUE(fresh.setWimbleImagePath(std::nullopt));
    // Read straight from the disk, because a collection would show no preferences for a missing
    // file as well as for an empty dictionary.
    const std::optional<QVariant> written = PropertyList::read(ItemCollection::preferencePath());
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->toMap().isEmpty());
}

// A file name the item file cannot hold would be read back as another path: such a file is not
// added, and every item that is added reads back with its exact path.
TEST_F(ItemCollectionTest, AFileWhoseNameTheItemFileCannotHoldIsNotAdded)
{
    // The bell is a control character that XML 1.0 cannot express, not even as a character
    // reference.
    const QString odd = QStringLiteral("/home/u/bell\x07name.txt");
    // Accented letters and a character outside the basic plane are allowed in XML and must come
    // back unchanged.
    const QString plain = QStringLiteral("/home/u/r\u00e9sum\u00e9 \U0001F600.txt");
    {
        ItemCollection collection;
        // False says that at least one path was refused, not that none was added: the plain one is
        // in the collection afterwards.
        EXPECT_FALSE(collection.addItemPaths({odd, plain}));
        EXPECT_FALSE(collection.addItemPath(odd));
        EXPECT_TRUE(collection.addItemPath(QStringLiteral("/opt/Mail.app")));
        ASSERT_TRUE(collection.save());
    }
    ItemCollection reread;
    // The two are the plain document and Mail; the odd path was refused both times.
    ASSERT_EQ(reread.totalItemCount(), 2);
    EXPECT_NE(reread.itemForPath(plain), nullptr);
    EXPECT_NE(reread.itemForPath(QStringLiteral("/opt/Mail.app")), nullptr);
}

// Written, an item file past its reader's bound would be set aside at the next start with every
// item in it: a save that would make one is refused, naming the limit, and the file is kept.
TEST_F(ItemCollectionTest, ItemsTheFileCannotHoldAreNotSavedAndTheFileIsKept)
{
    const QString path = ItemCollection::dataPath();
    ItemCollection collection;
    ASSERT_TRUE(collection.addItemPath(QStringLiteral("/opt/Mail.app")));
    collection.itemAtIndex(0)->setName(QStringLiteral("x"));
    ASSERT_TRUE(collection.save());
    // Each further "x" adds one byte to the file, and one is already in it. With a bound of 1000
    // and a file of 400 bytes this gives 601 letters, 600 more than before, and so a file of
    // exactly 1000.
    const qsizetype letters = 1 + PropertyList::kMaxBytes - QFileInfo(path).size();

    collection.itemAtIndex(0)->setName(QString(letters, QLatin1Char('x')));
    QString error;
    ASSERT_TRUE(collection.save(&error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), PropertyList::kMaxBytes);
    // A file of exactly the greatest size must still be readable: the bound itself is allowed.
    EXPECT_EQ(ItemCollection().itemAtIndex(0)->name().size(), letters);
    const QByteArray written = TestEnvironment::readFile(path);

    // One letter more makes the file one byte too large, the smallest step that must be refused.
    collection.itemAtIndex(0)->setName(QString(letters + 1, QLatin1Char('x')));
    EXPECT_FALSE(collection.save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("more than the 64 MB"))) << error.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(path), written);
    EXPECT_TRUE(collection.isDirty()) << "the edit stays to be undone or saved smaller";
    // The refusal is told through the save's error alone; no file was set aside.
    EXPECT_TRUE(reports.isEmpty());
}
