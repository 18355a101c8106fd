#include "AtomicFile.h"
#include "AtomicFileDevice.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(AtomicFileTest, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingBehind)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/doc.txt";
    put(path, QByteArray(5000, 'o'));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(AtomicFile::writeFile(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(path), "new");
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(home), QStringList{"doc.txt"});
}

TEST(AtomicFileTest, WritesThroughASymbolicLink)
{
    const QString home = TestEnvironment::freshHome();
    put(home + "/real.txt", "old");
    ASSERT_TRUE(QFile::link(home + "/real.txt", home + "/link.txt"));
    ASSERT_TRUE(AtomicFile::writeFile(home + "/link.txt", "new"));
    EXPECT_TRUE(QFileInfo(home + "/link.txt").isSymLink());
    EXPECT_EQ(TestEnvironment::readFile(home + "/real.txt"), "new");
}

// Every step that can fail leaves the old bytes, names the file and says the system's reason.
TEST(AtomicFileTest, AFailureAtAnyStepKeepsTheOldFileAndSaysWhy)
{
    const struct {
        AtomicFile::Step step;
        int error;
    } cases[] = {
        {AtomicFile::Step::Open, EACCES},
        {AtomicFile::Step::Write, ENOSPC},
        {AtomicFile::Step::Sync, EIO},
        {AtomicFile::Step::Rename, EXDEV},
    };
    for (const auto& c : cases) {
        const QString home = TestEnvironment::freshHome();
        const QString path = home + "/doc.txt";
        put(path, "old bytes");
        QString error;
        {
            const AtomicFile::FaultForTesting fault(c.step, c.error);
            EXPECT_FALSE(AtomicFile::writeFile(path, QByteArray(100000, 'n'), &error, home + "/doc~.txt"));
        }
        SCOPED_TRACE(int(c.step));
        EXPECT_EQ(TestEnvironment::readFile(path), "old bytes");
        EXPECT_TRUE(error.contains("doc.txt")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(c.error)))) << error.toStdString();
        EXPECT_EQ(entries(home), QStringList{"doc.txt"}) << "no temporary or backup left";
    }
}

TEST(AtomicFileTest, TheBackupIsReplacedOnlyWhenTheNewFileIsInPlace)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/doc.txt";
    const QString backup = home + "/doc~.txt";
    put(path, "second");
    put(backup, "first");
    {
        const AtomicFile::FaultForTesting fault(AtomicFile::Step::Rename);
        EXPECT_FALSE(AtomicFile::writeFile(path, "third", nullptr, backup));
    }
    EXPECT_EQ(TestEnvironment::readFile(backup), "first");
    EXPECT_EQ(TestEnvironment::readFile(path), "second");

    ASSERT_TRUE(AtomicFile::writeFile(path, "third", nullptr, backup));
    EXPECT_EQ(TestEnvironment::readFile(backup), "second");
    EXPECT_EQ(TestEnvironment::readFile(path), "third");
    EXPECT_EQ(entries(home), (QStringList{"doc.txt", "doc~.txt"}));
}

TEST(AtomicFileTest, RefusesAFolderAndAMissingFolder)
{
    const QString home = TestEnvironment::freshHome();
    QString error;
    EXPECT_FALSE(AtomicFile::writeFile(home + "/none/doc.txt", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    QDir(home).mkdir("folder");
    EXPECT_FALSE(AtomicFile::writeFile(home + "/folder", "x", &error));
    EXPECT_TRUE(QFileInfo(home + "/folder").isDir());
    EXPECT_EQ(entries(home), QStringList{"folder"});
}

TEST(AtomicFileTest, CopiesAFileWhole)
{
    const QString home = TestEnvironment::freshHome();
    QByteArray bytes(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    put(home + "/a", bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/a").constData(), 0750), 0);
    QString error;
    ASSERT_TRUE(AtomicFile::copyFile(home + "/a", home + "/b", &error)) << error.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(home + "/b"), bytes);
    EXPECT_TRUE(QFileInfo(home + "/b").isExecutable());
    EXPECT_FALSE(AtomicFile::copyFile(home + "/missing", home + "/c", &error));
    EXPECT_FALSE(QFileInfo::exists(home + "/c"));
}

TEST(AtomicFileTest, AFullFileSystemKeepsTheOldFile)
{
    TestEnvironment::SmallFileSystem disk(64);
    if (!disk.isMounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    const QString path = disk.path() + "/doc.txt";
    put(path, "old bytes");
    ASSERT_TRUE(disk.fill());
    QString error;
    EXPECT_FALSE(AtomicFile::writeFile(path, QByteArray(200000, 'n'), &error));
    EXPECT_EQ(TestEnvironment::readFile(path), "old bytes");
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << error.toStdString();
    EXPECT_EQ(entries(disk.path()), (QStringList{"doc.txt", "filler"}));
}

TEST(AtomicFileTest, TheStreamingDeviceReplacesTheFileOnlyOnCommit)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/image.dmg";
    put(path, "old image");

    {
        AtomicFileDevice device(path);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly)) << device.errorString().toStdString();
        ASSERT_EQ(device.write(QByteArray(3 << 20, 'x')), 3 << 20);
        EXPECT_EQ(TestEnvironment::readFile(path), "old image"); // nothing visible before commit
    } // destroyed without commit
    EXPECT_EQ(TestEnvironment::readFile(path), "old image");
    EXPECT_EQ(entries(home), QStringList{"image.dmg"});

    AtomicFileDevice device(path);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ASSERT_EQ(device.write("new "), 4);
    ASSERT_EQ(device.write("image"), 5);
    ASSERT_TRUE(device.commit()) << device.errorString().toStdString();
    EXPECT_EQ(TestEnvironment::readFile(path), "new image");
    EXPECT_FALSE(device.isOpen());
}

TEST(AtomicFileTest, TheStreamingDeviceReportsAFullDiskAndKeepsTheOldFile)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/image.dmg";
    put(path, "old image");
    AtomicFileDevice device(path);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    {
        AtomicFile::FaultForTesting full(AtomicFile::Step::Write);
        EXPECT_EQ(device.write(QByteArray(4096, 'x')), -1);
    }
    EXPECT_TRUE(device.errorString().contains("image.dmg")) << device.errorString().toStdString();
    EXPECT_FALSE(device.commit());
    EXPECT_EQ(TestEnvironment::readFile(path), "old image");
    EXPECT_EQ(entries(home), QStringList{"image.dmg"});

    AtomicFileDevice readable(path);
    EXPECT_FALSE(readable.open(QIODevice::ReadWrite));
}
