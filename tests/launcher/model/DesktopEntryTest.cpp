/*
 * Checks DesktopEntry::read on one ordinary file and on paths that are not regular files, for
 * which it must answer an empty hash.
 */
#include "DesktopEntry.h"

#include "HostileFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DesktopEntry, ReadsTheDesktopEntryGroupAndNothingFromWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("editor.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Carriage returns must not stay in the values, and the later group's Name must not replace
    // the first.
    file.write("# comment\r\n[Desktop Entry]\r\nName=Editor\r\nExec=editor %F\r\n[Other]\nName=Not this\n");
    file.close();
    const QHash<QString, QString> keys = DesktopEntry::read(file.fileName());
    EXPECT_EQ(keys.value("Name"), "Editor");
    EXPECT_EQ(keys.value("Exec"), "editor %F");
    EXPECT_EQ(keys.size(), 2);

    for (const HostileFiles::Case& c : HostileFiles::make(dir.path(), "app.desktop")) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(DesktopEntry::read(c.path).isEmpty());
    }
}
