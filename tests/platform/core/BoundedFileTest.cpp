/*
 * Exercises size-limited file access on real files. Most tests build their files in a home folder
 * from TestEnvironment::freshHome(), call BoundedFile, and check the return value together with
 * the Failure code and the error text. read hands back the bytes, open readies a caller's QFile
 * for streaming, and check judges a path that another reader will open. fits and describeSize work
 * on plain numbers and need no file. A refusal that concerns a path is expected to begin with that
 * path and a colon.
 */
#include "BoundedFile.h"

#include "HostileFiles.h"
#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// ASSERT_* returns from this helper only, so after a failure here the calling test is marked
// failed but runs on. The QFile destructor closes the file, so the bytes are written out before
// the test looks at it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(BoundedFileTest, ReadsARegularFileAndOneBehindALinkUpToItsBound)
{
    const QString home = TestEnvironment::freshHome();
    // The bound is inclusive: 100 bytes pass a bound of 100, and the next test has 101 bytes
    // refused by the same bound.
    put(home + "/exact", QByteArray(100, 'x'));
    put(home + "/empty", QByteArray());
    ASSERT_TRUE(QFile::link(home + "/exact", home + "/link"));
    for (const char* name : {"exact", "link"}) {
        QString error;
        const std::optional<QByteArray> data = BoundedFile::read(home + "/" + name, 100, &error);
        ASSERT_TRUE(data) << name << ": " << error.toStdString();
        EXPECT_EQ(*data, QByteArray(100, 'x'));
    }
    // A bound of 0 still admits an empty file. The optional tells that success from a refusal, so
    // having a value and being empty are checked apart.
    const std::optional<QByteArray> empty = BoundedFile::read(home + "/empty", 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(BoundedFileTest, RefusesOneBytePastTheBoundNamingTheFile)
{
    const QString home = TestEnvironment::freshHome();
    put(home + "/big", QByteArray(101, 'x'));
    QString error;
    BoundedFile::Failure failure{};
    EXPECT_FALSE(BoundedFile::read(home + "/big", 100, &error, &failure));
    EXPECT_EQ(failure, BoundedFile::Failure::TooLarge);
    EXPECT_TRUE(error.startsWith(home + "/big: ")) << error.toStdString();
    // The message quotes the bound of 100, not the 101 bytes found.
    EXPECT_TRUE(error.contains("100 bytes")) << error.toStdString();
}

TEST(BoundedFileTest, TellsAMissingFileFromOneThatCannotBeRead)
{
    const QString home = TestEnvironment::freshHome();
    put(home + "/locked", "secret");
    // Mode 0 shuts out the owner too, but root passes over permission bits. That is why the table
    // expects "locked" to be read when the effective user is root and to be Unreadable otherwise.
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/locked").constData(), 0), 0);
    // The target never exists. A link is judged by what it leads to, so this one counts as Missing
    // although the link itself is there.
    ASSERT_TRUE(QFile::link(home + "/nothing", home + "/dangling"));
    struct {
        const char* name;
        BoundedFile::Failure expected;
    } const cases[] = {
        {"nothing", BoundedFile::Failure::Missing},
        {"dangling", BoundedFile::Failure::Missing},
        {"locked", ::geteuid() == 0 ? BoundedFile::Failure::None : BoundedFile::Failure::Unreadable},
    };
    for (const auto& c : cases) {
        BoundedFile::Failure failure{};
        QString error;
        const bool read = BoundedFile::read(home + "/" + c.name, 100, &error, &failure).has_value();
        EXPECT_EQ(failure, c.expected) << c.name;
        EXPECT_EQ(read, c.expected == BoundedFile::Failure::None) << c.name;
        if (!read) {
            EXPECT_TRUE(error.startsWith(home + "/" + c.name + ": ")) << error.toStdString();
        }
    }
}

// Neither call may block, grow without bound or read a sparse giant through.
TEST(BoundedFileTest, RefusesDevicesPipesFoldersAndGiantsAndLinksToThem)
{
    const QString home = TestEnvironment::freshHome();
    for (const HostileFiles::Case& c : HostileFiles::make(home, "file.dat")) {
        SCOPED_TRACE(c.name.toStdString());
        QString error;
        BoundedFile::Failure failure{};
        EXPECT_FALSE(BoundedFile::read(c.path, 1 << 20, &error, &failure));
        // The sparse giant is a regular file and fails on its size, the other cases fail on their
        // kind, so either code is right here.
        EXPECT_TRUE(failure == BoundedFile::Failure::NotRegular || failure == BoundedFile::Failure::TooLarge);
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();

        QFile file(c.path);
        EXPECT_FALSE(BoundedFile::open(file, 1 << 20, &error));
        // A refused open must hand the QFile back closed, or the caller could go on reading from
        // it.
        EXPECT_FALSE(file.isOpen());
    }
}

TEST(BoundedFileTest, OpensARegularFileForStreaming)
{
    const QString home = TestEnvironment::freshHome();
    put(home + "/stream", "abcdef");
    QFile file(home + "/stream");
    QString error;
    ASSERT_TRUE(BoundedFile::open(file, 6, &error)) << error.toStdString();
    // Reading three bytes and then the rest shows that open leaves the position at the start and
    // consumes nothing itself.
    EXPECT_EQ(file.read(3), "abc");
    EXPECT_EQ(file.readAll(), "def");
    file.close();

    QFile big(home + "/stream");
    BoundedFile::Failure failure{};
    EXPECT_FALSE(BoundedFile::open(big, 5, &error, &failure));
    EXPECT_EQ(failure, BoundedFile::Failure::TooLarge);
}

// A path handed on to a reader that opens it itself (the media framework): a regular file of any
// size passes, directly or behind a link; anything else is refused by name, and nothing waits.
TEST(BoundedFileTest, ChecksAPathForAReaderThatOpensItItself)
{
    const QString home = TestEnvironment::freshHome();
    put(home + "/clip.mov", "abc");
    ASSERT_TRUE(QFile::link(home + "/clip.mov", home + "/link.mov"));
    for (const char* name : {"clip.mov", "link.mov"}) {
        QString error;
        EXPECT_TRUE(BoundedFile::check(home + "/" + name, &error)) << name << ": " << error.toStdString();
    }
    QString error;
    BoundedFile::Failure failure{};
    EXPECT_FALSE(BoundedFile::check(home + "/nothing.mov", &error, &failure));
    EXPECT_EQ(failure, BoundedFile::Failure::Missing);
    for (const HostileFiles::Case& c : HostileFiles::make(home, "clip.mov")) {
        SCOPED_TRACE(c.name.toStdString());
        // check has no size bound, so the sparse giant that read and open refuse passes here.
        const bool regular = c.name.contains("sparse");
        EXPECT_EQ(BoundedFile::check(c.path, &error, &failure), regular) << error.toStdString();
        if (!regular) {
            EXPECT_EQ(failure, BoundedFile::Failure::NotRegular);
            EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
        }
    }
}

TEST(BoundedFileTest, DescribesSizesAsAPersonReadsThem)
{
    EXPECT_EQ(BoundedFile::describeSize(64 << 20), "64 MB");
    EXPECT_EQ(BoundedFile::describeSize(512 << 10), "512 KB");
    // 2 << 30 is 2147483648, one past the largest 32-bit int, so the shift has to be done in
    // qint64.
    EXPECT_EQ(BoundedFile::describeSize(qint64(2) << 30), "2 GB");
    // Units are powers of 1024, and a size that is no whole number of them stays in bytes, as
    // 16777217 does in the next test.
    EXPECT_EQ(BoundedFile::describeSize(1000), "1000 bytes");
    EXPECT_EQ(BoundedFile::describeSize(1), "1 byte");
}

// What a store checks before writing: a file its reader's bound takes, and why not, naming the bound.
TEST(BoundedFileTest, AWriterIsToldWhetherItsReaderTakesTheSize)
{
    struct Case
    {
        qint64 size;
        qint64 bound;
        const char* refusal; // empty: it fits
    } cases[] = {
        {16 << 20, 16 << 20, ""},
        {(16 << 20) + 1, 16 << 20, "it would take 16777217 bytes, more than the 16 MB the file may hold"},
        {0, 0, ""},
        {1, 0, "it would take 1 byte, more than the 0 bytes the file may hold"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so that a size that fits is also shown to leave no error
        // text.
        QString error;
        EXPECT_EQ(BoundedFile::fits(c.size, c.bound, &error), QString(c.refusal).isEmpty()) << c.size;
        EXPECT_EQ(error, QString(c.refusal));
    }
}
