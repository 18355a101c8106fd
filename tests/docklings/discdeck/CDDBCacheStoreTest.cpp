#include "CDDBCache.h"

#include "DamagedFiles.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <sys/stat.h>

// A record that cannot be stored (here the cache file is read-only) is told to the user once,
// still answers from memory, and is written with the next store that can be.
TEST(CDDBCacheStore, AFailedStoreIsToldOnceKeptAndWrittenWithTheNextStore)
{
    const QString home = TestEnvironment::freshHome();
    QStringList told;
    DamagedFiles::setReporter([&](const QString& message) { told << message; });
    std::mutex lock;
    const QString path = home + "/cache.plist";
    CDDBCache cache(lock, path);
    ASSERT_TRUE(cache.store("0a0b0c0d", "first"));
    const QByteArray before = TestEnvironment::readFile(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    EXPECT_FALSE(cache.store("11111111", "second"));
    EXPECT_FALSE(cache.store("22222222", "third"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("cache.plist")) << told[0].toStdString();
    EXPECT_EQ(TestEnvironment::readFile(path), before);
    EXPECT_EQ(cache.record("11111111"), "second");
    EXPECT_FALSE(cache.store("11111111", "again"));

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(cache.store("33333333", "fourth"));
    const QVariantMap onDisk = PropertyList::read(path).value_or(QVariant()).toMap();
    EXPECT_EQ(onDisk, (QVariantMap{{"0a0b0c0d", "first"}, {"11111111", "second"}, {"22222222", "third"}, {"33333333", "fourth"}}));
    EXPECT_EQ(told.size(), 1);
    DamagedFiles::setReporter(nullptr);
}
