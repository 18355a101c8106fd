/*
 * Checks how a pending session ends: normally, after a failed step, by force, or by giving up, and
 * how the size report is worded. Tests on the Finishing fixture start from createPending, which
 * leaves an attached image and empty records, so what is recorded next belongs to the ending
 * alone. Loops keep one controller, so each round has to close its session before the next
 * createPending. The SizeReport tests need no controller and call the static sizeReport directly.
 */
#include "EngineFixture.h"

#include <QCoreApplication>

namespace {

using Kind = DiskwrightController::AlertKind;

class Finishing : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(controller->start());
        controller->chooseLocation(path(QStringLiteral("Documents")));
    }

    // Brings the controller to the point where an image is mounted and waits to be finished. The
    // failing set is left as it is, so callers empty it first and set the failure they want
    // afterwards.
    void createPending(const QString& format)
    {
        fill(QStringLiteral("Disk"), QStringLiteral("Vol"), QStringLiteral("8"), format);
        controller->createAndMount();
        ASSERT_TRUE(controller->edited());
        // Work that creation left in the event queue runs now, before the records are cleared, so
        // it cannot show up among the finishing steps.
        QCoreApplication::processEvents();
        clearRecords();
        // Copied while the session is open, because the tests compare against these paths and the
        // device after it has ended.
        temp = controller->tempname();
        device = controller->disk();
        tmpFolder = QFileInfo(temp).absolutePath();
    }

    QString temp;
    QString device;
    QString tmpFolder;
};

} // namespace

TEST_F(Finishing, EachFormatRunsItsStepsInOrder)
{
    struct Case { const char* format; const char* convertFormat; const char* result; bool verify; bool gzip; };
    const Case cases[] = {
        {".img", "ROCo", "Disk.img", true, false},
        {".img-RW", "RdWr", "Disk.img", false, false},
        {".dmg-RW", "UDRW", "Disk.dmg", false, false},
        {".dmg", "UDCO", "Disk.dmg", true, false},
        {".dmg.gz", "UDCO", "Disk.dmg", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        createPending(QString::fromLatin1(c.format));
        controller->unmountAndCompress();
        const QString docs = path(QStringLiteral("Documents"));
        // A gzipped image is converted in the temporary folder and only the .gz is moved to
        // Documents; the other formats are converted in Documents directly. The output name is
        // relative, so the working folder decides where the file lands.
        const QString work = c.gzip ? tmpFolder : docs;
        QStringList expected = {
            QStringLiteral("sync "),
            QStringLiteral("diskimage eject ") + device,
            QStringLiteral("diskimage convert -format %1 %2 -o Disk").arg(QString::fromLatin1(c.convertFormat), temp),
            QStringLiteral("rm ") + temp,
        };
        if (c.verify)
            expected.append(QStringLiteral("diskimage verify -progress ") + QString::fromLatin1(c.result));
        if (c.gzip) {
            expected.append(QStringLiteral("gzip --best -- Disk.dmg"));
            expected.append(QStringLiteral("mv -- Disk.dmg.gz ") + docs + QStringLiteral("/Disk.dmg.gz"));
        }
        EXPECT_EQ(steps.lines(), expected);
        ASSERT_GE(steps.calls.size(), 3);
        // Call 2 is the conversion, after sync and eject. Call 3 is rm with a full path, so its
        // folder does not matter; verify, gzip and mv from call 4 on use relative names and need
        // the right one.
        EXPECT_EQ(steps.calls[2].folder, work);
        for (int i = 4; i < steps.calls.size(); ++i)
            EXPECT_EQ(steps.calls[i].folder, work);

        // In this table the formats without verification are exactly the read/write ones, so one
        // flag picks the status text too.
        const bool rw = !c.verify;
        QStringList expectedStatuses = {"Please wait…", "Flushing pending disk writes…", "Unmounting volume…",
                                        rw ? "Formatting image as read/write…" : "Compressing image…", "Cleaning temp files…"};
        if (c.verify)
            expectedStatuses.append("Verifying image…");
        if (c.gzip)
            expectedStatuses.append("Gzipping image…");
        expectedStatuses.append("Finished");
        EXPECT_EQ(statuses, expectedStatuses);
        // The scale stays at 6 even for read/write formats, which run only four commands, and gzip
        // makes it 7. The value must still reach the end when verification is left out.
        EXPECT_EQ(maximum, c.gzip ? 7.0 : 6.0);
        EXPECT_EQ(maxValue, maximum);
        EXPECT_TRUE(alerts.isEmpty());
        EXPECT_FALSE(controller->waitVisible());
        EXPECT_FALSE(controller->edited());
        EXPECT_FALSE(controller->diskPending());
        EXPECT_TRUE(controller->inputsEnabled());
        EXPECT_FALSE(controller->ucEnabled());
        EXPECT_EQ(controller->report(), QStringLiteral("Size: 512.0 KB\nSavings: 75.0%"));
    }
}

TEST_F(Finishing, AVolumeEjectedByTheUserSkipsSyncAndEject)
{
    createPending(QStringLiteral(".dmg"));
    // Dropping the registry entry is how the test imitates an eject made outside the program: the
    // controller no longer finds its device.
    ImageRegistry().remove(ImageRegistry::deviceNumber(device));
    controller->unmountAndCompress();
    EXPECT_TRUE(steps.lines().value(0).startsWith(QStringLiteral("diskimage convert")));
    // The skipped sync and eject still count as progress, so the bar ends at 6 as in a full run.
    EXPECT_EQ(maxValue, 6.0);
    EXPECT_FALSE(statuses.contains(QStringLiteral("Unmounting volume…")));
}

// The pending column marks the turning point. Up to and including rm, a failure leaves the session
// open; from verify on, the session is over whatever happens. A failed eject brings up the force
// sheet instead of an alert, and a null message means the text is not compared.
TEST_F(Finishing, FailuresKeepOrEndTheSessionAsTheyShould)
{
    struct Case { const char* failing; bool pending; int forceSheets; Kind kind; const char* title; const char* message; };
    const Case cases[] = {
        {"eject", true, 1, Kind::Critical, nullptr, nullptr},
        {"convert", true, 0, Kind::Critical, "Could not compress disk image.", ""},
        {"rm", true, 0, Kind::Informational, "Could not clean the temp file.", ""},
        {"verify", false, 0, Kind::Critical, "Verification failed.", "The disk image failed the verification process.  It may be corrupt."},
        {"gzip", false, 0, Kind::Critical, "Could not gzip image.", ""},
        {"mv", false, 0, Kind::Critical, "Could not move image.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        steps.failing.clear();
        // The gzipped format runs every step in the table, so each failure can be reached with it.
        createPending(QStringLiteral(".dmg.gz"));
        // clearRecords leaves this counter alone, so the eject row would otherwise spoil the rows
        // after it.
        forceSheets = 0;
        steps.failing = {QString::fromLatin1(c.failing)};
        controller->unmountAndCompress();
        EXPECT_EQ(forceSheets, c.forceSheets);
        EXPECT_FALSE(controller->waitVisible());
        EXPECT_EQ(controller->edited(), c.pending);
        if (c.title) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0].kind, c.kind);
            EXPECT_EQ(alerts[0].title, QString::fromUtf8(c.title));
            if (c.message)
                EXPECT_EQ(alerts[0].message, QString::fromUtf8(c.message));
        } else if (c.forceSheets == 0) {
            EXPECT_EQ(alerts.size(), 1);
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
        // With gzip failed there is no .gz to move, so gzip has to be the last command run.
        if (QString::fromLatin1(c.failing) == QLatin1String("gzip"))
            EXPECT_FALSE(steps.lines().last().startsWith(QStringLiteral("mv")));
        // Closes a session that the failure left pending, so the next round can create a new one.
        controller->forceAbort();
    }
}

// The first attempt has already ejected the volume, and the temporary image is removed only after
// a good conversion, so the second attempt can start straight at convert.
TEST_F(Finishing, AFailedConversionCanBeRepeatedWithoutEjecting)
{
    createPending(QStringLiteral(".dmg"));
    steps.failing = {QStringLiteral("convert")};
    controller->unmountAndCompress();
    EXPECT_TRUE(controller->edited());
    steps.failing.clear();
    clearRecords();
    controller->unmountAndCompress();
    EXPECT_TRUE(steps.lines().value(0).startsWith(QStringLiteral("diskimage convert")));
    EXPECT_FALSE(controller->edited());
}

// Forcing ends the session in all three rows, even when a command fails, and reports it with an
// informational alert. After a failed forced eject the temporary image is not removed, as it is
// still attached.
TEST_F(Finishing, TheForceSheetRetriesForcesOrGivesUp)
{
    struct Case { const char* name; QSet<QString> failing; QStringList calls; const char* title; const char* message; };
    const QString rm = QStringLiteral("rm ");
    const Case cases[] = {
        {"forced", {}, {"eject -force", "rm"}, "Session has been aborted.", "The volume was ejected and the session was cleaned."},
        {"forced eject fails", {QStringLiteral("eject")}, {"eject -force"}, "Cannot eject volume.", "Session has been aborted anyways.  Please start again."},
        {"removal fails", {QStringLiteral("rm")}, {"eject -force", "rm"}, "Volume was ejected.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.failing.clear();
        createPending(QStringLiteral(".dmg"));
        // Set only after createPending, so the failure hits the forced ending and not the
        // creation.
        steps.failing = c.failing;
        controller->forceEject();
        QStringList short_;
        // Device and temporary path differ from round to round, so a call is cut to its stable
        // part: "eject -force" for diskimage, "rm" for the removal.
        for (const FakeSteps::Call& call : steps.calls)
            short_.append(QFileInfo(call.program).fileName() == QLatin1String("rm") ? QStringLiteral("rm") : call.arguments.mid(0, 2).join(QLatin1Char(' ')));
        EXPECT_EQ(short_, c.calls);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].kind, Kind::Informational);
        EXPECT_EQ(alerts[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(alerts[0].message, QString::fromUtf8(c.message));
        EXPECT_FALSE(controller->edited());
        EXPECT_TRUE(controller->inputsEnabled());
        EXPECT_EQ(maximum, 3.0);
    }
    // Give up: idle, the image left attached.
    steps.failing.clear();
    createPending(QStringLiteral(".dmg"));
    controller->forceAbort();
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_FALSE(controller->edited());
    // Giving up runs no command at all, so the device is still registered.
    EXPECT_TRUE(ImageRegistry().find(device).has_value());
    // Try again starts over with the wait sheet.
    controller->editImageField(QStringLiteral("Disk"));
    createPending(QStringLiteral(".dmg"));
    // Trying again runs the whole ending before it returns, from sync onwards, so the session is
    // already closed on the next lines.
    controller->dismissForce();
    EXPECT_EQ(steps.lines().value(0), QStringLiteral("sync "));
    EXPECT_FALSE(controller->edited());
}

TEST(SizeReport, UnitsAndMissingMarkers)
{
    // Units step by 1024 and start at KB: 512000 / 1024 gives 500.0 KB, while 1048576 is already
    // 1.0 MB. A missing or unreadable number counts as zero. One decimal is kept, so -0.04 rounds
    // to zero and loses its sign, but -0.5 keeps it.
    struct Case { const char* output; const char* report; };
    const Case cases[] = {
        {"File size: 512000 bytes\nSavings 40.0%\n", "Size: 500.0 KB\nSavings: 40.0%"},
        {"File size: 1048576 bytes\nSavings 1.24%\n", "Size: 1.0 MB\nSavings: 1.2%"},
        {"File size: 1073741824 bytes\nSavings 50%\n", "Size: 1.0 GB\nSavings: 50.0%"},
        {"File size: 2048 bytes\n", "Size: 2.0 KB\nSavings: 0.0%"},
        {"nothing", "Size: 0.0 KB\nSavings: 0.0%"},
        {"File size: lots\nSavings -0.5%\n", "Size: 0.0 KB\nSavings: -0.5%"},
        {"File size: 4195840 bytes\nSavings -0.04%\n", "Size: 4.0 MB\nSavings: 0.0%"},
        {"File size: 1024 bytes\nSavings -0.0%\n", "Size: 1.0 KB\nSavings: 0.0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskwrightController::sizeReport(c.output), QString::fromUtf8(c.report)) << c.output;
}

// The private temporary folder goes when a session ends, unless it holds an image left there
// for the user.
TEST_F(Finishing, TheTemporaryFolderGoesWhenItsSessionEnds)
{
    // Reads the disk anew on each call, so it also counts folders left by earlier controllers in
    // this test.
    const auto folders = [this] {
        return QDir(path(QStringLiteral("tmp"))).entryList({QStringLiteral("diskwright-*")}, QDir::Dirs);
    };
    createPending(QStringLiteral(".dmg"));
    ASSERT_EQ(folders().size(), 1);
    controller->unmountAndCompress();
    EXPECT_TRUE(folders().isEmpty()) << "a finished session";

    createPending(QStringLiteral(".dmg.gz"));
    steps.failing = {QStringLiteral("mv")};
    // The gzipped image stays in the folder the alert names.
    QFile left(controller->temporaryFolder() + QStringLiteral("/Disk.dmg.gz"));
    // The faked gzip writes nothing, so the test puts the file there; an empty folder would not
    // show that a leftover image is kept.
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    controller->unmountAndCompress();
    EXPECT_EQ(folders().size(), 1) << "an image left for the user";
    // Destroying the controller must spare the folder as well, since the image in it now belongs
    // to the user.
    controller.reset();
    EXPECT_EQ(folders().size(), 1);
    // Only the file goes. Its folder stays behind, empty and without a controller, and accounts
    // for one of the folders counted below.
    QFile::remove(left.fileName());

    steps.failing.clear();
    makeController();
    ASSERT_TRUE(controller->start());
    // Creation fails after its temporary folder has been made, and that folder lasts as long as
    // the controller: the old one plus this one make 2.
    steps.failing = {QStringLiteral("create")};
    fill(QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("5"), QStringLiteral(".dmg"));
    controller->createAndMount();
    ASSERT_EQ(folders().size(), 2);
    // The destructor removes only its own empty folder, so the older one remains and the count
    // falls from 2 to 1.
    controller.reset();
    EXPECT_EQ(folders().size(), 1) << "the empty folder of a program that ends";
}

// The tool's output is read the C way; what the user reads is in their locale, with no "-0.0".
TEST(SizeReport, ShownInTheUsersLocaleWithoutNegativeZero)
{
    // The input has a dot in every row, whatever the locale; only the report changes. 1572864 /
    // 1048576 is 1.5, shown as 1,5 in German and Spanish, and -3.26 becomes -3,3.
    struct Case { const char* locale; const char* output; const char* report; };
    const Case cases[] = {
        {"C", "File size: 1572864 bytes\nSavings -0.0%\n", "Size: 1.5 MB\nSavings: 0.0%"},
        {"C", "File size: 1572864 bytes\nSavings -0.04%\n", "Size: 1.5 MB\nSavings: 0.0%"},
        {"de_DE", "File size: 1572864 bytes\nSavings 12.5%\n", "Size: 1,5 MB\nSavings: 12,5%"},
        {"es_ES", "File size: 1572864 bytes\nSavings -0.0%\n", "Size: 1,5 MB\nSavings: 0,0%"},
        {"es_ES", "File size: 2048 bytes\nSavings -3.26%\n", "Size: 2,0 KB\nSavings: -3,3%"},
    };
    for (const Case& c : cases) {
        // The default locale is shared by the whole process. The check below is an EXPECT, so a
        // mismatch does not leave the loop before the locale is put back.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(DiskwrightController::sizeReport(c.output), QString::fromUtf8(c.report)) << c.locale << ' ' << c.output;
    }
    // Other tests expect a dot in the report and would fail under the Spanish locale of the last
    // row.
    QLocale::setDefault(QLocale::c());
}
