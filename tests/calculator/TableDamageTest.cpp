// A user's table that cannot be read is kept aside and reported; the starter table is shown.
#include "Constants.h"
#include "DamagedFiles.h"
#include "HostilePlists.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TableDamageTest, ADamagedUserTableIsSetAsideAndTheStarterTableUsed)
{
    QList<HostilePlists::Case> cases = HostilePlists::all();
    // This case is well-formed XML with an array at its root, so parsing succeeds and the table
    // must still refuse it for its shape.
    cases.append({"not a dictionary", *PropertyList::toXml(QVariantList{1, 2})});
    for (const HostilePlists::Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir resources;
        QTemporaryDir user;
        // Both cells belong to row 0, so the starter table has one row, which the rows() check
        // below relies on.
        ASSERT_TRUE(PropertyList::write(QVariantMap{{"0 A", "pi"}, {"0 B", "3.14159"}},
                                        resources.filePath("Constants.plist")));
        QFile file(user.filePath("Constants.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();

        QStringList reports;
        // The reporter goes in before the constructor, which reads the files at once, and comes
        // out again before the list it captures by reference goes out of scope.
        DamagedFiles::setReporter([&](const QString& message) { reports << message; });
        Constants table(resources.path(), user.path());
        DamagedFiles::setReporter(nullptr);

        EXPECT_EQ(table.sourcePath(), resources.filePath("Constants.plist"));
        EXPECT_EQ(table.rows(), 1);
        const QStringList kept = QDir(user.path()).entryList({"Constants.plist.damaged-*"});
        ASSERT_EQ(kept.size(), 1);
        // Setting the copy aside must keep the user's bytes exactly.
        EXPECT_EQ(TestEnvironment::readFile(user.filePath(kept.first())), c.bytes);
        EXPECT_FALSE(QFile::exists(user.filePath("Constants.plist")));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().contains(kept.first()));
    }
}

} // namespace
