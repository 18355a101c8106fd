/*
 * Drives the making of a disk image from a folder, end to end, and checks what a user would meet:
 * field values, status texts, alerts and the state left behind. The FolderRun tests build a source
 * folder under the fixture's path, call createImageFromFolder and then turn the event loop by
 * hand, because the copy advances through events. The statuses, alerts and steps recorded by the
 * fixture are shared by the assertions, so a test that must tell new records from old ones clears
 * them first. A separate test measures getPathSize on real files without the fixture.
 */
#include "EngineFixture.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

class FolderRun : public StartedEngineTest
{
protected:
    // ASSERT_TRUE returns from this helper alone, so a file that cannot be opened marks the test
    // as failed but lets its body go on. The contents are flushed when f goes out of scope, before
    // the caller's next statement.
    static void write(const QString& file, qint64 size)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(qsizetype(size), 'x'));
    }

    // Turns the event loop for a fixed 300 ms, whatever happens in it. Tests that expect nothing
    // to follow rely on this: queued work gets its chance to leave a status or an alert before
    // they look.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The copy runs from the event loop; on a busy machine it takes longer than a settle.
    void waitForTheRunToEnd()
    {
        QElapsedTimer timer;
        timer.start();
        // The 20 seconds are a limit, not a failure: when they run out the loop just ends, and the
        // test learns of it from its own waitVisible check.
        while (controller->waitVisible() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    }
};

} // namespace

TEST_F(FolderRun, CopiesTheTopLevelItemsAndFinishesByItself)
{
    const QString folder = path(QStringLiteral("Photos"));
    QDir().mkpath(folder + QStringLiteral("/Album"));
    QDir().mkpath(folder + QStringLiteral("/.Trashes"));
    write(folder + QStringLiteral("/one.jpg"), 1000);
    write(folder + QStringLiteral("/Album/two.jpg"), 2000);
    // The exact name is left out of the copy, as .Trashes is, while the next file merely contains
    // it and is copied. The .hidden file shows that a leading dot alone excludes nothing.
    write(folder + QStringLiteral("/Desktop DB"), 10);
    write(folder + QStringLiteral("/My Desktop DB notes"), 10);
    write(folder + QStringLiteral("/.hidden"), 10);

    // Copies land in the fake volume folder; capture it before the finishing ejects it.
    QStringList copied;
    // The isEmpty test keeps the first listing that has entries, so a repeated signal cannot
    // replace it with a later, emptier one. Without QDir::Hidden the .hidden file would be missing
    // from the list even when it was copied.
    QObject::connect(controller.get(), &DiskwrightController::waitChanged, [&] {
        if (controller->waitInfo() == QStringLiteral("Unmounting volume…") && copied.isEmpty())
            copied = QDir(path(QStringLiteral("Volumes/Fake"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    });
    controller->formatAction(QStringLiteral(".dmg"));
    controller->createImageFromFolder(folder);
    EXPECT_EQ(controller->imageField(), QStringLiteral("Photos"));
    EXPECT_EQ(controller->volField(), QStringLiteral("Photos"));
    // The files hold 1000 + 2000 + 10 + 10 + 10 = 3030 bytes, yet the field shows the same 4.00
    // that GetPathSize expects for 2.5 million bytes.
    EXPECT_EQ(controller->sizeField(), QStringLiteral("4.00"));
    EXPECT_TRUE(controller->waitVisible()) << "the wait sheet stays up for the copy";
    EXPECT_EQ(maximum, 11.0);
    waitForTheRunToEnd();

    EXPECT_EQ(copied, (QStringList{".hidden", "Album", "My Desktop DB notes", "one.jpg"}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Copying files…")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Finished"));
    EXPECT_GE(maxValue, 11.0) << "the creation and the finishing fill the bar";
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(controller->edited());
    EXPECT_FALSE(controller->waitVisible());
    EXPECT_TRUE(controller->globalPath().isEmpty());
    // The mount observer ended with the run: a later mount starts no copy.
    clearRecords();
    // The records were cleared just before, so a status seen after the settle could not be left
    // over from the finished run.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("DiskwrightDidMountNotification"));
    settle();
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(FolderRun, AFailedCopyOrMissingVolumeLeavesTheImagePending)
{
    const QString folder = path(QStringLiteral("Stuff"));
    QDir().mkpath(folder);
    write(folder + QStringLiteral("/fine.txt"), 10);
    QDir().mkpath(folder + QStringLiteral("/Album"));
    // Something already at a name on the volume makes that item's copy fail.
    QDir().mkpath(path(QStringLiteral("Volumes/Fake/Album")));
    controller->createImageFromFolder(folder);
    waitForTheRunToEnd();
    // This count must be fatal, since alerts[0] is read next and would be out of range on an empty
    // list.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Copy error."));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Some or all of the files could not be copied."));
    // One item that fails does not cost the others: fine.txt is on the volume although Album could
    // not be copied.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Volumes/Fake/fine.txt"))));
    // The reverse of a finished run, which ends with edited() false: after a copy error the image
    // still counts as unsaved, though the wait sheet and the global path are gone.
    EXPECT_TRUE(controller->edited());
    EXPECT_TRUE(controller->ucEnabled());
    EXPECT_FALSE(controller->waitVisible());
    EXPECT_TRUE(controller->globalPath().isEmpty());
}

TEST_F(FolderRun, AnItemTheVolumeCannotHoldIsNamedBeforeAnythingIsMade)
{
    // The item is what gets created, and shown is the name the alert must quote. They differ for
    // README: of two clashing names the alert blames readme and gives README as the reason. The
    // 32-character name has one accented letter, so it would take 33 bytes in UTF-8; the 32 in its
    // message shows that Mac OS Roman bytes are counted.
    struct Case { const char* what; QString item; bool folder; QString shown; QString why; };
    const Case cases[] = {
        {"character Mac OS Roman lacks", QStringLiteral("Inner/\u65e5\u672c.txt"), false, QStringLiteral("Inner/\u65e5\u672c.txt"),
         QStringLiteral("Mac OS Roman has no \u201c\u65e5\u201d (U+65E5)")},
        {"too long in Mac OS Roman", QStringLiteral("caf\u00e9-a-name-of-thirty-two-chars!"), false,
         QStringLiteral("caf\u00e9-a-name-of-thirty-two-chars!"), QStringLiteral("the name takes 32 bytes in Mac OS Roman, and HFS allows 31")},
        {"symbolic link", QStringLiteral("link"), false, QStringLiteral("link"), QStringLiteral("it is a symbolic link, which HFS cannot hold")},
        {"names equal but for case", QStringLiteral("README"), false, QStringLiteral("readme"),
         QStringLiteral("\u201cREADME\u201d in the same folder has the same name there: HFS does not tell most capital letters "
                        "from small ones, nor a no-break space from a space")},
        {"names equal but for a no-break space", QStringLiteral("Inner/a\u00a0b.txt"), false, QStringLiteral("Inner/a\u00a0b.txt"),
         QStringLiteral("\u201ca b.txt\u201d in the same folder has the same name there: HFS does not tell most capital letters "
                        "from small ones, nor a no-break space from a space")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearRecords();
        const QString folder = path(QStringLiteral("Stuff"));
        // Each case starts from an empty folder, or the offending item of the case before would
        // raise the alert instead.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/Inner"));
        // These two files are storable by themselves and serve as partners for the clashing names.
        // The README case needs a file system that keeps README and readme apart; elsewhere it
        // would just reopen this file.
        write(folder + QStringLiteral("/readme"), 10);
        write(folder + QStringLiteral("/Inner/a b.txt"), 10);
        if (c.item == QLatin1String("link"))
            ASSERT_TRUE(QFile::link(folder + QStringLiteral("/readme"), folder + QStringLiteral("/link")));
        else
            write(folder + QLatin1Char('/') + c.item, 10);
        controller->createImageFromFolder(folder);
        settle();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].message, QStringLiteral("\u201c%1\u201d cannot be stored on an HFS volume: %2").arg(c.shown, c.why));
        // Together these checks show that the refusal comes before any work: no step was called,
        // no volume folder exists and nothing was put in tmp.
        EXPECT_TRUE(steps.calls.isEmpty()) << steps.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Volumes"))));
        EXPECT_TRUE(QDir(path(QStringLiteral("tmp"))).isEmpty());
        EXPECT_FALSE(controller->busy());
        EXPECT_FALSE(controller->edited());
        EXPECT_TRUE(controller->inputsEnabled());
        EXPECT_TRUE(controller->globalPath().isEmpty());
    }
}

TEST_F(FolderRun, ARefusedCreationEndsTheObserver)
{
    // The volume takes its name from the folder, as the Photos run shows, and these 37 characters
    // exceed the 27 an HFS volume name may have. The alert is expected as soon as the call
    // returns, without turning the event loop.
    const QString folder = path(QStringLiteral("A name far too long for an HFS volume"));
    QDir().mkpath(folder);
    controller->createImageFromFolder(folder);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Invalid name."));
    EXPECT_TRUE(controller->globalPath().isEmpty());
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("DiskwrightDidMountNotification"));
    settle();
    EXPECT_TRUE(statuses.isEmpty());
}

TEST(GetPathSize, SumsEveryEntryInSixtyFourBits)
{
    QTemporaryDir dir;
    struct Case { const char* name; qint64 bytes; double megabytes; };
    // A zero in megabytes means that the expected size is worked out from the bytes. Three
    // thousand million is above 2,147,483,647, so a signed 32-bit sum would turn negative.
    const Case cases[] = {
        {"small", 2500000, 4.0},
        {"ten million", 10000000, 0},
        {"beyond 32 bits", qint64(3) * 1000 * 1000 * 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.path() + QLatin1Char('/') + QString::fromLatin1(c.name);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/data"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.bytes));   // sparse: the size counts, not the blocks
        f.close();
        // The size is in millions of bytes plus one: 10,000,000 bytes give 11.0 and 3,000,000,000
        // give 3001.0. For 2,500,000 that would be 3.5, but 4.0 is expected, hence the explicit
        // value in the table.
        const double expected = c.megabytes > 0 ? c.megabytes : double(c.bytes) / 1e6 + 1.0;
        EXPECT_NEAR(DiskwrightController::getPathSize(folder), expected, 0.01);
    }
}
