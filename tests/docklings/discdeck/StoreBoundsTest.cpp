#include "CDDBCache.h"
#include "DamagedFiles.h"
#include "LookupPrefsFile.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// What DamagedFiles reports while it lives.
class Reports
{
public:
    Reports() { DamagedFiles::setReporter([this](const QString& message) { messages << message; }); }
    ~Reports() { DamagedFiles::setReporter(nullptr); }
    QStringList messages;
};

} // namespace

// A cache past its reader's bound would be set aside at the next read, every disc's titles with
// it: a record that would make one is not kept, the user is told once, naming the limit, and the
// file stays as it was.
TEST(StoreBounds, TheLookupCacheKeepsNoRecordItsFileCannotHold)
{
    const QString home = TestEnvironment::freshHome();
    std::mutex lock;
    qsizetype letters = 0; // of a record that makes the file exactly as large as its reader takes
    {
        CDDBCache probe(lock, home + "/probe.plist");
        ASSERT_TRUE(probe.store("0a0b0c0d", "x"));
        letters = 1 + PropertyList::kMaxBytes - QFileInfo(home + "/probe.plist").size();
    }
    const QString path = home + "/cache.plist";
    Reports reports;
    CDDBCache cache(lock, path);
    ASSERT_TRUE(cache.store("0a0b0c0d", QString(letters, QLatin1Char('x'))));
    EXPECT_EQ(QFileInfo(path).size(), PropertyList::kMaxBytes);
    EXPECT_EQ(CDDBCache(lock, path).record("0a0b0c0d").value_or(QString()).size(), letters);
    const QByteArray written = TestEnvironment::readFile(path);

    EXPECT_FALSE(cache.store("11111111", "x"));
    EXPECT_FALSE(cache.store("22222222", "y"));
    EXPECT_EQ(TestEnvironment::readFile(path), written);
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].contains("more than the 64 MB")) << reports.messages[0].toStdString();
    EXPECT_FALSE(cache.record("11111111")) << "a record never written is not kept to be written later";
    EXPECT_TRUE(cache.record("0a0b0c0d"));
}

// The lookup settings' reader takes no file over 1 MB; the writer makes none.
TEST(StoreBounds, LookupSettingsAreWrittenUpToTheReadersBoundAndNoFurther)
{
    const QString path = TestEnvironment::freshHome() + "/LookupPrefs.plist";
    ASSERT_TRUE(LookupPrefsFile::write(path, {"x", 888, true}));
    const qsizetype letters = 1 + LookupPrefsFile::kMaxFileBytes - QFileInfo(path).size();

    const QString longest(letters, QLatin1Char('x'));
    ASSERT_TRUE(LookupPrefsFile::write(path, {longest, 888, true}));
    EXPECT_EQ(QFileInfo(path).size(), LookupPrefsFile::kMaxFileBytes);
    const std::optional<LookupPrefsFile::Settings> back = LookupPrefsFile::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->server, longest);
    const QByteArray written = TestEnvironment::readFile(path);

    QString error;
    EXPECT_FALSE(LookupPrefsFile::write(path, {longest + "x", 888, true}, &error));
    EXPECT_TRUE(error.contains("more than the 1 MB")) << error.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(path), written);
}
