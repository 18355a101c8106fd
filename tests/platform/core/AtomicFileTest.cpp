/*
 * Saves files in scratch folders on a real file system and then checks the target's bytes, the
 * error text and the folder's full listing. A streamed save goes through open, write, sometimes
 * writeAt, and then commit, and the old file must stay readable until the commit succeeds.
 * writeFile covers a whole save in one call, while AtomicFileDevice offers the same save as a
 * QIODevice. Failures are mostly injected with FaultForTesting objects that work by scope, so the
 * braces around them decide which calls meet the fault. Several tests run twice, the second time
 * with the Unnamed step failing, to cover temporaries that have a name in the folder.
 */
#include "AtomicFile.h"
#include "AtomicFileDevice.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed ASSERT returns from this helper only, so the calling test goes on with its next line.
// The QFile closes on return, which puts the bytes in the file before the test looks at it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden entries are included because named temporaries begin with a dot; without that flag a
// leftover would pass unseen.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(AtomicFileTest, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingBehind)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/doc.txt";
    // The old content is much longer than the new, so writing over it in place without truncating
    // would leave a tail of 'o' and fail the comparison.
    put(path, QByteArray(5000, 'o'));
    // The mode is set explicitly because the umask shapes the mode a new file gets.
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
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // real.txt old; this check and the next catch that.
    EXPECT_TRUE(QFileInfo(home + "/link.txt").isSymLink());
    EXPECT_EQ(TestEnvironment::readFile(home + "/real.txt"), "new");
}

// Every step that can fail leaves the old bytes, names the file and says the system's reason,
// with an unnamed temporary and with a named one alike.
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
    for (const bool named : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(named ? "named" : "unnamed");
            SCOPED_TRACE(int(c.step));
            const QString home = TestEnvironment::freshHome();
            const QString path = home + "/doc.txt";
            put(path, "old bytes");
            QString error;
            {
                // The optional lets the Unnamed fault be conditional yet live until the end of the
                // block, alongside the fault for the step under test. Both are gone before the
                // checks below.
                std::optional<AtomicFile::FaultForTesting> noUnnamed;
                if (named)
                    noUnnamed.emplace(AtomicFile::Step::Unnamed, EOPNOTSUPP);
                const AtomicFile::FaultForTesting fault(c.step, c.error);
                // A backup path is passed as well, so the listing below also proves that a failed
                // save creates no doc~.txt.
                EXPECT_FALSE(AtomicFile::writeFile(path, QByteArray(100000, 'n'), &error, home + "/doc~.txt"));
            }
            EXPECT_EQ(TestEnvironment::readFile(path), "old bytes");
            EXPECT_TRUE(error.contains("doc.txt")) << error.toStdString();
            // The expected text comes from strerror in the same process, so the check doesn't
            // depend on the wording or language of the system's messages.
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(c.error)))) << error.toStdString();
            EXPECT_EQ(entries(home), QStringList{"doc.txt"}) << "no temporary or backup left";
        }
    }
}

// Bytes already written can be replaced before the commit (a length known only at the end),
// only within what was written; a failure there keeps the old file as any other does.
TEST(AtomicFileTest, BytesAlreadyWrittenAreReplacedOnlyWithinTheFile)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/doc.bin";
    put(path, "old bytes");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(QByteArray(3 << 20, 'a')));
        ASSERT_TRUE(file.write("tail"));
        // Overwrites the first four 'a' bytes without moving the end of the file, as the size
        // check below shows.
        ASSERT_TRUE(file.writeAt(0, "LEN:", 4));
        // The tail starts at offset 3145728, so this lands on its third byte. Two bytes from
        // 3145730 end exactly at the size, 3145732, which is the last range still allowed.
        ASSERT_TRUE(file.writeAt((3 << 20) + 2, "IL", 2));
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    }
    const QByteArray written = TestEnvironment::readFile(path);
    EXPECT_EQ(written.size(), (3 << 20) + 4);
    EXPECT_TRUE(written.startsWith("LEN:aaa"));
    EXPECT_TRUE(written.endsWith("taIL"));
    // Of the 3145728 'a' bytes four went to "LEN:", and "taIL" adds one back, which gives 3145725.
    // A patch that hit the wrong place or was inserted would change the count or the size.
    EXPECT_EQ(written.count('a'), (3 << 20) - 4 + 1);

    // With five bytes written, -1 lies before the start, 3 begins inside but would end at 6, and
    // 100 lies wholly past the end.
    for (const qint64 offset : {qint64(-1), qint64(3), qint64(100)}) {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("12345"));
        EXPECT_FALSE(file.writeAt(offset, "xyz", 3)) << offset;
        // The refused writeAt spoils the whole save: commit fails too, although the plain write
        // before it succeeded.
        EXPECT_FALSE(file.commit());
        EXPECT_TRUE(file.errorString().contains("doc.bin")) << file.errorString().toStdString();
    }
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("12345"));
        // The fault begins after the first write, so writeAt is the call that meets it.
        const AtomicFile::FaultForTesting fault(AtomicFile::Step::Write, ENOSPC);
        EXPECT_FALSE(file.writeAt(0, "x", 1));
        EXPECT_TRUE(file.errorString().contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << file.errorString().toStdString();
    }
    // The expected bytes are those of the one committed save; the three refused saves and the
    // abandoned one changed nothing.
    EXPECT_EQ(TestEnvironment::readFile(path), written);
    EXPECT_EQ(entries(home), QStringList{"doc.bin"}) << "no temporary left";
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
        // The failure comes at the rename, the last of the injected steps, where a backup made too
        // early would already have replaced "first".
        EXPECT_FALSE(AtomicFile::writeFile(path, "third", nullptr, backup));
    }
    EXPECT_EQ(TestEnvironment::readFile(backup), "first");
    EXPECT_EQ(TestEnvironment::readFile(path), "second");

    ASSERT_TRUE(AtomicFile::writeFile(path, "third", nullptr, backup));
    // The backup holds what the target had just before this save, so "first" is gone and only one
    // older version is kept.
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
    // The folder must survive as a folder, not be swapped for a file of the same name.
    EXPECT_TRUE(QFileInfo(home + "/folder").isDir());
    EXPECT_EQ(entries(home), QStringList{"folder"});
}

// A file its owner protected is never replaced, whatever way the save reaches it.
TEST(AtomicFileTest, RefusesATargetItsOwnerMadeReadOnly)
{
    // The outcome follows the owner's write bit: 0444, 0400 and 0555 lack it and are refused. 0200
    // has it and is replaced, though its owner can't read it, so readability plays no part.
    const struct {
        const char* name;
        mode_t mode;
        bool throughLink;
        bool refused;
    } cases[] = {
        {"0444", 0444, false, true},
        {"0400", 0400, false, true},
        {"0555", 0555, false, true},
        {"0444 behind a link", 0444, true, true},
        {"0644", 0644, false, false},
        {"0200 (write only)", 0200, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = TestEnvironment::freshHome();
        const QString path = home + "/doc.txt";
        put(path, "protected");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        QString target = path;
        if (c.throughLink) {
            target = home + "/link.txt";
            ASSERT_TRUE(QFile::link(path, target));
        }
        QString error;
        EXPECT_EQ(AtomicFile::writeFile(target, "replaced", &error), !c.refused);
        if (c.refused) {
            // The message starts with the path the caller gave, which in the link case is the link
            // and not the file it leads to.
            EXPECT_TRUE(error.startsWith(target + ": ")) << error.toStdString();
            EXPECT_TRUE(error.contains("read-only")) << error.toStdString();
            ::chmod(QFile::encodeName(path).constData(), 0600);
            EXPECT_EQ(TestEnvironment::readFile(path), "protected");
        }
        const QStringList left = entries(home);
        EXPECT_EQ(left, c.throughLink ? QStringList({"doc.txt", "link.txt"}) : QStringList{"doc.txt"});
    }
}

// A save killed half way on a file system without unnamed files leaves its marked temporary
// behind; the next save of that file removes it and nothing else: not a user's file of a like
// name (".<name>.tmp-backup" was once taken for one), not a name without the mark, not another
// user's, not a save running now.
TEST(AtomicFileTest, ASaveRemovesOnlyTheMarkedStaleTemporariesOfAnEarlierSave)
{
    const QString home = TestEnvironment::freshHome();
    // Sets both the access and the modification time back. AT_SYMLINK_NOFOLLOW makes a link's own
    // time change; otherwise ageing the link below would age doc.txt instead.
    const auto age = [&](const QString& name, qint64 secondsAgo) {
        const QString path = home + "/" + name;
        struct timespec times[2] = {};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= secondsAgo;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << name.toStdString();
    };
    // Ageing comes last because writing the content sets the modification time to now.
    const auto old = [&](const QString& name, mode_t mode = 0600) {
        put(home + "/" + name, QByteArray(2048, 's'));
        ASSERT_EQ(::chmod(QFile::encodeName(home + "/" + name).constData(), mode), 0);
        age(name, 3600);
    };
    put(home + "/doc.txt", "old");
    // What a killed save leaves: its temporary, kept under a second name while the save goes.
    QString left;
    {
        const AtomicFile::FaultForTesting noUnnamed(AtomicFile::Step::Unnamed, EOPNOTSUPP);
        AtomicFile killed(home + "/doc.txt");
        ASSERT_TRUE(killed.open());
        ASSERT_TRUE(killed.write("half of it"));
        // The name is taken while the object is alive, as it is needed after the temporary itself
        // has been removed.
        left = QFileInfo(killed.temporaryPath()).fileName();
        // A hard link keeps the file's data, mode and owner alive when the AtomicFile is destroyed
        // and drops its temporary. Renaming it back afterwards gives the same state as a process
        // that died before cleaning up.
        ASSERT_EQ(::link(QFile::encodeName(killed.temporaryPath()).constData(), QFile::encodeName(home + "/kept-link").constData()), 0);
    }
    ASSERT_TRUE(QFile::rename(home + "/kept-link", home + "/" + left));
    age(left, 3600);
    // mkostemp fills in the last six characters of a name, so cutting them off leaves the fixed
    // part that the decoys below share.
    const QString prefix = left.chopped(6);
    ASSERT_TRUE(prefix.startsWith(".doc.txt.")) << left.toStdString();

    QStringList kept{"doc.txt"};
    // Makes an aged decoy and records it as expected to survive the save.
    const auto keep = [&](const QString& name, mode_t mode = 0600) {
        old(name, mode);
        kept.append(name);
    };
    keep(".doc.txt.tmp-backup");
    keep(".doc.txt.tmp-Ab3x9Z");
    // This one is old and carries the sticky bit that serves as the mark, so only its name differs
    // from a real leftover.
    keep(".doc.txt.tmp-Zz9x3A", 01600);
    keep(prefix + "NoMark");                 // the name alone is no mark
    keep(prefix + "Ab3x9Z7", 01600);         // not mkostemp's pattern
    keep(prefix + "Ab3x9", 01600);
    // Dropping the first character removes the leading dot, so the name no longer has the form of
    // a temporary.
    keep(prefix.mid(1) + "Ab3x9Z", 01600);
    // ".doc.txt" is eight characters long, so mid(8) keeps the rest of the pattern and puts it
    // behind another file's name. A save of doc.txt must leave the temporaries of other.txt alone.
    keep(".other.txt" + prefix.mid(8) + "Ab3x9Z", 01600);
    // Name and mark both match here, and only the fresh modification time tells it from a stale
    // file, so it is not aged.
    put(home + "/" + prefix + "Run123", "a save that is running now");
    ::chmod(QFile::encodeName(home + "/" + prefix + "Run123").constData(), 01600);
    kept.append(prefix + "Run123");
    // "Folder" and "Link12" are six characters long, so these names fit the pattern and the
    // entries are spared for not being regular files.
    ASSERT_TRUE(QDir(home).mkdir(prefix + "Folder"));
    age(prefix + "Folder", 3600);
    kept.append(prefix + "Folder");
    ASSERT_TRUE(QFile::link(home + "/doc.txt", home + "/" + prefix + "Link12"));
    age(prefix + "Link12", 3600);
    kept.append(prefix + "Link12");
    // Giving a file to another user takes root, so the case is left out for other users.
    if (::geteuid() == 0) {
        // Another user's file, marked like ours, is not ours to remove.
        keep(prefix + "Nobody", 01600);
        ASSERT_EQ(::lchown(QFile::encodeName(home + "/" + prefix + "Nobody").constData(), 65534, 65534), 0);
        ::chmod(QFile::encodeName(home + "/" + prefix + "Nobody").constData(), 01600);
    }
    kept.removeDuplicates();
    // QDir's name order and QStringList's sort need not agree on dots and capitals, so both lists
    // are sorted the same way before they are compared.
    kept.sort();

    QString error;
    ASSERT_TRUE(AtomicFile::writeFile(home + "/doc.txt", "new", &error)) << error.toStdString();
    QStringList after = entries(home);
    after.sort();
    // Equality works in both directions: no decoy was removed, and the new save left no temporary
    // of its own.
    EXPECT_EQ(after, kept);
    EXPECT_FALSE(after.contains(left)) << "the killed save's temporary is still there";
    EXPECT_EQ(TestEnvironment::readFile(home + "/doc.txt"), "new");
}

// Where unnamed files exist, nothing beside the target has a name until the commit, so a process
// killed while it writes leaves nothing; the commit still replaces, keeps the mode and claims a
// free name only while it is free.
TEST(AtomicFileTest, TheTemporaryHasNoNameUntilTheCommit)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/doc.txt";
    put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
    AtomicFile file(path);
    ASSERT_TRUE(file.open()) << file.errorString().toStdString();
    ASSERT_TRUE(file.write(QByteArray(3 << 20, 'n')));
    // The file is open with 3 MiB written, yet the listing shows only the old document.
    EXPECT_EQ(entries(home), QStringList{"doc.txt"});
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(entries(home), QStringList{"doc.txt"});
    EXPECT_EQ(TestEnvironment::readFile(path), QByteArray(3 << 20, 'n'));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask is 07777 here, so a sticky bit carried over from a temporary would show, which 0777
    // would hide.
    EXPECT_EQ(info.st_mode & 07777, 0604u);

    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        // Declared before both AtomicFile objects, so the fault outlives them and also covers
        // their destruction.
        std::optional<AtomicFile::FaultForTesting> noUnnamed;
        if (named)
            noUnnamed.emplace(AtomicFile::Step::Unnamed, EOPNOTSUPP);
        const QString fresh = home + (named ? "/claimed-named" : "/claimed");
        AtomicFile claim(fresh);
        // With replacing off, the commit may only create the name, never take over an existing
        // file.
        claim.setReplaceExisting(false);
        ASSERT_TRUE(claim.open());
        ASSERT_TRUE(claim.write("first"));
        ASSERT_TRUE(claim.commit()) << claim.errorString().toStdString();
        EXPECT_EQ(TestEnvironment::readFile(fresh), "first");
        AtomicFile second(fresh);
        second.setReplaceExisting(false);
        // Opening and writing succeed although the name is already taken; the clash is reported by
        // commit, with EEXIST.
        ASSERT_TRUE(second.open());
        ASSERT_TRUE(second.write("second"));
        EXPECT_FALSE(second.commit());
        EXPECT_TRUE(second.errorString().contains(QString::fromLocal8Bit(strerror(EEXIST)))) << second.errorString().toStdString();
        EXPECT_EQ(TestEnvironment::readFile(fresh), "first");
    }
    QStringList after = entries(home);
    after.sort();
    EXPECT_EQ(after, (QStringList{"claimed", "claimed-named", "doc.txt"}));
}

// A save killed while it writes leaves the old file and no temporary.
TEST(AtomicFileDeathTest, ASaveKilledWhileWritingLeavesNothingBehind)
{
    // Forked where it stands, so the child saves into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/doc.txt";
    put(path, "old bytes");
    // SIGKILL can't be caught, so no destructor runs in the child and nothing gets a chance to
    // clean up. If open or write fails, the child exits with 3 instead, and the test fails rather
    // than passing without a save in progress. The parent then inspects the folder.
    EXPECT_EXIT(
        {
            AtomicFile file(path);
            if (file.open() && file.write(QByteArray(1 << 20, 'n')))
                ::raise(SIGKILL);
            ::_exit(3);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(TestEnvironment::readFile(path), "old bytes");
    EXPECT_EQ(entries(home), QStringList{"doc.txt"});
}

// A tool in a child process writes the temporary by its path, as the disk-image tool has hfsutils
// do; the commit puts what it wrote in place.
TEST(AtomicFileTest, AChildProcessWritesTheTemporaryByItsPath)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::optional<AtomicFile::FaultForTesting> noUnnamed;
        if (named)
            noUnnamed.emplace(AtomicFile::Step::Unnamed, EOPNOTSUPP);
        const QString home = TestEnvironment::freshHome();
        const QString path = home + "/volume.img";
        put(path, "old volume");
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        QProcess tool;
        // With sh -c the first argument after the script becomes $0, so the path needs no
        // escaping, and the quotes keep spaces intact. The path must work from another process
        // while this one holds the file open.
        tool.start("/bin/sh", {"-c", "printf 'made by a tool' > \"$0\"", file.temporaryPath()});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(TestEnvironment::readFile(path), "old volume");
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        // The content never passed through AtomicFile::write, so commit must take what the
        // temporary holds and not what was written through the object.
        EXPECT_EQ(TestEnvironment::readFile(path), "made by a tool");
        EXPECT_EQ(entries(home), QStringList{"volume.img"});
    }
}

// A folder its owner made read-only is respected as a read-only file is, even by root: its files
// are not replaced and no file is added to it.
TEST(AtomicFileTest, RefusesToWriteIntoAFolderItsOwnerMadeReadOnly)
{
    const QString home = TestEnvironment::freshHome();
    const QString folder = home + "/locked";
    ASSERT_TRUE(QDir(home).mkdir("locked"));
    const QString path = folder + "/settings.plist";
    put(path, "protected");
    // The file itself stays writable, so a refusal can come only from its folder. The folder is
    // locked after this, since an ordinary user could not create the file in it otherwise.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_TRUE(QFile::link(path, home + "/link.plist"));
    // The three targets are an existing file, a new name in the locked folder, and a link in a
    // writable folder. The last shows that the folder of the link's target counts, not the link's
    // own.
    for (const QString& target : {path, folder + "/new.plist", home + "/link.plist"}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(AtomicFile::writeFile(target, "replaced", &error));
        EXPECT_TRUE(error.startsWith(target + ": ")) << error.toStdString();
        EXPECT_TRUE(error.contains("folder is read-only")) << error.toStdString();
    }
    EXPECT_TRUE(AtomicFile::isProtected(path));
    EXPECT_TRUE(AtomicFile::isProtected(home + "/link.plist"));
    EXPECT_EQ(TestEnvironment::readFile(path), "protected");
    EXPECT_EQ(entries(folder), QStringList{"settings.plist"});
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // With the folder's write bit back, the same path is free again and can be saved, so the
    // protection is read from the current mode.
    EXPECT_FALSE(AtomicFile::isProtected(path));
    EXPECT_TRUE(AtomicFile::writeFile(path, "replaced"));
}

TEST(AtomicFileTest, CopiesAFileWhole)
{
    const QString home = TestEnvironment::freshHome();
    // Leaving the array uninitialized is fine because the loop sets each byte. The product wraps
    // at 256, so i = 37 gives 259 and stores 3; as 7 is odd, all 256 byte values occur, zero
    // included.
    QByteArray bytes(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    put(home + "/a", bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/a").constData(), 0750), 0);
    QString error;
    ASSERT_TRUE(AtomicFile::copyFile(home + "/a", home + "/b", &error)) << error.toStdString();
    EXPECT_EQ(TestEnvironment::readFile(home + "/b"), bytes);
    // The source has mode 0750, so this shows that the copy takes over the execute permission
    // along with the bytes.
    EXPECT_TRUE(QFileInfo(home + "/b").isExecutable());
    EXPECT_FALSE(AtomicFile::copyFile(home + "/missing", home + "/c", &error));
    // A failed copy must not leave an empty or partial destination.
    EXPECT_FALSE(QFileInfo::exists(home + "/c"));
}

TEST(AtomicFileTest, AFullFileSystemKeepsTheOldFile)
{
    TestEnvironment::SmallFileSystem disk(64);
    if (!disk.isMounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    const QString path = disk.path() + "/doc.txt";
    put(path, "old bytes");
    // The old file is written before the disk is filled, as there would be no room for it
    // afterwards.
    ASSERT_TRUE(disk.fill());
    QString error;
    // Here the kernel itself reports the lack of space, with no injected fault, so the real error
    // path is covered.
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
        // Success is the full byte count, as QIODevice promises, and not merely a non-negative
        // result.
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
    // A successful commit also closes the device.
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
        // The fault covers this one write and ends with the block. The commit below fails without
        // it, so the device remembers the earlier failure.
        AtomicFile::FaultForTesting full(AtomicFile::Step::Write);
        EXPECT_EQ(device.write(QByteArray(4096, 'x')), -1);
    }
    EXPECT_TRUE(device.errorString().contains("image.dmg")) << device.errorString().toStdString();
    EXPECT_FALSE(device.commit());
    EXPECT_EQ(TestEnvironment::readFile(path), "old image");
    EXPECT_EQ(entries(home), QStringList{"image.dmg"});

    AtomicFileDevice readable(path);
    // The device only streams out a new file, so a mode that includes reading is refused at open.
    EXPECT_FALSE(readable.open(QIODevice::ReadWrite));
}
