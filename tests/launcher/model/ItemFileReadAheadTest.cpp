/*
 * Compares loading the item collection with a read ahead in place against loading it without one.
 * load() puts the given bytes into a fresh HOME, builds the read ahead if asked, then the
 * collection, and folds items, file, set-aside copies and reports into one Outcome. The collection
 * is never handed the read ahead: it is enough that one for the same path exists before the
 * collection is built. The other tests change, remove or relocate the file in between, and check
 * the read ahead's own answer on whether items may be there.
 */
#include "AtomicFile.h"
#include "DamagedFiles.h"
#include "ItemCollection.h"
#include "ItemFileReadAhead.h"
#include "LauncherTestFiles.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Wimble;
using namespace LauncherTestFiles;

namespace {

// Everything a load made: each item's class, what it would save, its members, in order.
QVariantList describe(const QList<WimbleItem::Ptr>& items)
{
    QVariantList described;
    for (const WimbleItem::Ptr& item : items) {
        QVariantMap entry = item->contentsForSaving();
        // The workset cast comes first because a workset also answers asGroup(); the other way
        // round it would be described as a plain group.
        const char* kind = dynamic_cast<WimbleWorkset*>(item.get()) ? "workset" : item->asGroup() ? "group" : "item";
        entry.insert(QStringLiteral("class"), QString::fromLatin1(kind));
        if (WimbleGroup* group = item->asGroup())
            entry.insert(QStringLiteral("loaded members"), describe(group->members()));
        described.append(entry);
    }
    return described;
}

// What loading the item file left: the items, the file and its set-aside copies, the reports.
struct Outcome
{
    QVariantList items;
    QByteArray file;
    QList<QByteArray> setAside;
    QStringList reports;
    bool operator==(const Outcome&) const = default;
};

class ItemFileReadAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DamagedFiles::setReporter([this](const QString& message) { reports.append(message); });
    }
    // The reporter's lambda holds this fixture's pointer, and the fixture is destroyed after each
    // test, so the reporter must not outlive it.
    void TearDown() override { DamagedFiles::setReporter({}); }

    // Loads a fresh HOME holding the bytes (no file for nullopt), with or without a read ahead.
    Outcome load(const std::optional<QByteArray>& bytes, bool ahead)
    {
        // HOME changes before dataPath() is asked for, so the path, the read ahead and the
        // collection all belong to the same new folder.
        const QString home = TestEnvironment::freshHome();
        reports.clear();
        if (bytes)
            writeBytes(ItemCollection::dataPath(), *bytes);
        // Lives until load() returns, so it is still there while the collection loads. Nothing
        // waits for it here: the load may meet a read that is still under way.
        std::optional<ItemFileReadAhead> readAhead;
        if (ahead)
            readAhead.emplace(ItemCollection::dataPath());
        ItemCollection collection;
        // Braced initialisers run left to right, so the file's bytes are taken after the items
        // were loaded and show what the load left on disk.
        Outcome outcome{describe(collection.allItems()), TestEnvironment::readFile(ItemCollection::dataPath()), {}, {}};
        for (const QString& copy : damagedCopies(ItemCollection::dataPath()))
            outcome.setAside.append(TestEnvironment::readFile(ItemCollection::folderPath() + QLatin1Char('/') + copy));
        // The two runs have different HOME folders and may stamp their damaged copies differently,
        // so both are taken out before reports are compared. The loop copies each report because
        // replace() and remove() edit the string in place.
        for (QString report : std::as_const(reports))
            outcome.reports.append(report.replace(home, QStringLiteral("HOME")).remove(QRegularExpression("damaged-[-0-9]*")));
        return outcome;
    }

    QStringList reports;
};

} // namespace

TEST_F(ItemFileReadAheadTest, ALoadTakesTheReadAheadAndEndsAsIfItHadReadTheFileItself)
{
    auto xml = [](const QVariant& root) { return *PropertyList::toXml(root); };
    QVariantList many;
    // Every fiftieth entry, i = 49, 99 and so on to 499, is a group: 10 groups and 490 documents,
    // 500 at the top level. The groups' own members do not count towards that.
    for (int i = 0; i < 500; ++i)
        many.append(i % 50 == 49 ? QVariant(group(QStringLiteral("G%1").arg(i), {doc("d", "/d"), app("A", "/A.app")}))
                                 : QVariant(doc(QStringLiteral("doc %1").arg(i), QStringLiteral("/docs/%1.txt").arg(i))));
    const struct
    {
        const char* what;
        // nullopt means no file at all, an empty array a file of zero bytes. The garbage row
        // passes its length, 9, because its first byte is NUL and a length measured from the
        // string would be 0.
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"no item file", std::nullopt},
        {"an empty list", xml(QVariantList{})},
        {"items, groups, worksets and folder groups",
         xml(QVariantList{app("Mail", "/opt/Mail.app"), doc("notes", "/home/u/notes.txt"),
                          group("Tools", {app("Term", "/opt/Term.app"), group("Inner", {workset("Nested", {})})}),
                          workset("Morning", {doc("todo", "/home/u/todo.txt")}),
                          QVariantMap{{ITEM_NAME, "Folder"}, {ITEM_TYPE, LP_GROUP_TYPE}, {ITEM_PATH_WE_REPRESENT, "/nowhere"},
                                      {QStringLiteral("KEPT_UNKNOWN_KEY"), 7}}})},
        {"many items", xml(many)},
        {"a list only the general reader reads", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                                                            "<array><dict><key>ITEM_NAME</key><string>x\r</string>"
                                                            "<key>ITEM_TYPE</key><string>Document</string></dict></array></plist>")},
        {"not a property list", QByteArray("\x00\x01garbage", 9)},
        {"an empty file", QByteArray()},
        {"a dictionary at the root", xml(QVariantMap{{ITEM_NAME, "x"}})},
        {"a bad member deep down", xml(QVariantList{group("g", {group("h", {QVariantMap{{ITEM_TYPE, "Document"}}})})})},
        {"a path that is a number", xml(QVariantList{QVariantMap{{ITEM_NAME, "x"}, {ITEM_TYPE, "Document"}, {ITEM_PATH, 7}}})},
    };
    for (const auto& c : cases) {
        const Outcome eager = load(c.bytes, false);
        const Outcome ahead = load(c.bytes, true);
        // The fields are compared one by one, so a failure names the part that differs as well as
        // the row.
        EXPECT_EQ(ahead.items, eager.items) << c.what;
        EXPECT_EQ(ahead.file, eager.file) << c.what;
        EXPECT_EQ(ahead.setAside, eager.setAside) << c.what;
        EXPECT_EQ(ahead.reports, eager.reports) << c.what;
    }
    // The table holds what it means to: loads with items, and files set aside with their reason.
    EXPECT_EQ(load(xml(many), true).items.size(), 500);
    const Outcome damaged = load(xml(QVariantMap{{ITEM_NAME, "x"}}), true);
    EXPECT_EQ(damaged.setAside.size(), 1);
    // Stops the test here if there is no report, since first() on an empty list is not allowed.
    ASSERT_EQ(damaged.reports.size(), 1);
    EXPECT_TRUE(damaged.reports.first().contains(QStringLiteral("it is not a list of items")))
        << damaged.reports.first().toStdString();
}

TEST_F(ItemFileReadAheadTest, AFileChangedOrGoneSinceItWasReadIsReadAgain)
{
    TestEnvironment::freshHome();
    const QString path = ItemCollection::dataPath();
    writeItems(QVariantList{app("Old", "/Old.app")});
    const QVariantList newer{app("New", "/New.app"), doc("b", "/b")};
    {
        ItemFileReadAhead ahead(path);
        // Waits so that the old bytes have been read before the file is replaced; otherwise the
        // read ahead might see the new file and the case would prove nothing.
        ahead.wait();
        ASSERT_TRUE(AtomicFile::writeFile(path, *PropertyList::toXml(newer)));
        ItemCollection collection;
        EXPECT_EQ(names(collection.allItems()), (QStringList{"New", "b"}));
    }
    {
        ItemFileReadAhead ahead(path);
        ahead.wait();
        QFile::remove(path);
        ItemCollection collection;
        // A file that has gone since the read gives an empty collection, neither the items read
        // earlier nor a damaged copy.
        EXPECT_EQ(collection.totalItemCount(), 0);
        EXPECT_TRUE(damagedCopies(path).isEmpty());
    }
    {
        // The read is taken once: a later load reads the file as it is then.
        writeItems(QVariantList{app("Old", "/Old.app")});
        ItemFileReadAhead ahead(path);
        ItemCollection first;
        writeItems(newer);
        ItemCollection second;
        // The first collection is asked for its items after the file was replaced and still
        // answers the old ones, so it had loaded them when it was built.
        EXPECT_EQ(names(first.allItems()), QStringList{"Old"});
        EXPECT_EQ(names(second.allItems()), (QStringList{"New", "b"}));
    }
    {
        // Another HOME's file is not this one.
        ItemFileReadAhead ahead(path);
        TestEnvironment::freshHome();
        writeItems(newer);
        ItemCollection collection;
        EXPECT_EQ(names(collection.allItems()), (QStringList{"New", "b"}));
    }
    // load() is not used in this test, so nothing has cleared the list: it covers all four blocks,
    // and none of them may count as damage.
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

TEST_F(ItemFileReadAheadTest, SaysWhetherTheFileMayHoldItems)
{
    // Decides whether the start prepares the rows' icons: only a list with items gives rows.
    auto xml = [](const QVariant& root) { return *PropertyList::toXml(root); };
    const struct
    {
        const char* what;
        std::optional<QByteArray> bytes;
        // Expected both from the read ahead and from a real load. A group without members still
        // counts as an item; damaged and wrongly shaped files count as holding none.
        bool items;
    } cases[] = {
        {"no item file", std::nullopt, false},
        {"an empty list", xml(QVariantList{}), false},
        {"a damaged file", QByteArray("<plist><array>"), false},
        {"a file of the wrong shape", xml(QVariantMap{{ITEM_NAME, "x"}}), false},
        {"one item", xml(QVariantList{doc("a", "/a")}), true},
        {"an empty group", xml(QVariantList{group("g", {})}), true},
    };
    for (const auto& c : cases) {
        TestEnvironment::freshHome();
        if (c.bytes)
            writeBytes(ItemCollection::dataPath(), *c.bytes);
        ItemFileReadAhead ahead(ItemCollection::dataPath());
        ahead.wait();
        EXPECT_FALSE(ahead.isReading()) << c.what;
        EXPECT_EQ(ahead.mayHoldItems(), c.items) << c.what;
        // Ties the forecast to the truth: a collection loaded from the same file must have items
        // exactly when the row says so.
        EXPECT_EQ(ItemCollection().totalItemCount() > 0, c.items) << c.what;
    }
}
