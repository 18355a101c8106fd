/*
 * Drives the controller through whole create-and-mount runs and checks the commands, alerts,
 * status texts and field states that each leaves behind. A test fills the fields with fill(),
 * calls createAndMount() and reads what was recorded in steps, alerts and statuses. These records
 * are cleared with clearRecords() before each looped case, while afterCreateAlerts is a separate
 * counter that is reset by hand. A run that succeeds leaves a pending disk, which forceAbort()
 * drops before the next run. The number of tool calls tells how far a run got: five for a complete
 * one, none for a refusal.
 */
#include "EngineFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace {

using Kind = DiskwrightController::AlertKind;

class Creation : public StartedEngineTest
{
};

} // namespace

TEST_F(Creation, AWindowRunRunsTheStepsInOrderAndLeavesTheImagePending)
{
    struct Case { const char* format; const char* extension; };
    const Case cases[] = {{".img", ".img"}, {".img-RW", ".img"}, {".dmg-RW", ".dmg"}, {".dmg", ".dmg"}, {".dmg.gz", ".dmg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The case before this one ended with a pending disk and disabled inputs, so it is dropped
        // first; otherwise the fields would be filled in a window that takes no input.
        controller->forceAbort();
        clearRecords();
        afterCreateAlerts = 0;
        fill(QStringLiteral("Disk"), QStringLiteral("My Vol"), QStringLiteral("10.5"), QString::fromLatin1(c.format));
        controller->createAndMount();

        const QString temp = controller->tempname();
        const QFileInfo tempInfo(temp);
        // The temporary name is the image name, then "temp", then the extension without its -RW or
        // .gz part: .img-RW gives Disktemp.img and .dmg.gz gives Disktemp.dmg.
        EXPECT_EQ(tempInfo.fileName(), QStringLiteral("Disktemp") + QString::fromLatin1(c.extension));
        EXPECT_TRUE(tempInfo.absolutePath().startsWith(path(QStringLiteral("tmp/diskwright-"))));
        // The folder around the temporary image must let others neither list nor enter it, and the
        // group not list it.
        EXPECT_EQ(QFileInfo(tempInfo.absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), QFile::Permissions());
        // The device number is picked during the run, so it is taken from the format command, the
        // third one, as the text after the last space. Counting from the end matters because "My
        // Vol" has a space of its own.
        const QString device = steps.lines().value(2).section(QLatin1Char(' '), -1);
        // The image is attached without mounting to get a device that can be formatted, then
        // ejected and attached again to mount the new volume. The 10.5 from the size field reaches
        // the tool as 10.500000.
        EXPECT_EQ(steps.lines(), (QStringList{
            QStringLiteral("diskimage create -megabytes 10.500000 ") + temp + QStringLiteral(" -layout NONE -zeroImage"),
            QStringLiteral("diskimage attach -nomount ") + temp,
            QStringLiteral("diskimage format -v My Vol ") + device,
            QStringLiteral("diskimage eject ") + device,
            QStringLiteral("diskimage attach ") + temp,
        }));
        ASSERT_EQ(steps.calls.size(), 5);
        EXPECT_EQ(steps.calls[0].folder, path(QStringLiteral("Documents")));
        EXPECT_EQ(steps.calls[4].folder, path(QStringLiteral("Documents")));
        // The joined command line looks the same whether My Vol was passed as one argument or two,
        // so the argument list itself is checked: index 2 comes after "format" and "-v".
        EXPECT_EQ(steps.calls[2].arguments.value(2), QStringLiteral("My Vol"));
        EXPECT_EQ(statuses, (QStringList{"Please wait…", "Creating image…", "Preparing for initialization…", "Looking for device…",
                                         "Formatting volume as Apple HFS…", "Preparing volume…", "Mounting volume…"}));
        EXPECT_EQ(maximum, 6.0);
        EXPECT_EQ(maxValue, 6.0);
        EXPECT_FALSE(controller->waitVisible());
        EXPECT_TRUE(alerts.isEmpty());
        EXPECT_TRUE(controller->edited());
        EXPECT_TRUE(controller->diskPending());
        EXPECT_FALSE(controller->inputsEnabled());
        EXPECT_FALSE(controller->folderMenuEnabled());
        EXPECT_EQ(afterCreateAlerts, 1);
        EXPECT_EQ(ImageRegistry().find(controller->disk())->image, temp);
        // Unmount & Compress comes a moment later.
        EXPECT_FALSE(controller->ucEnabled());
        // The button is enabled from the event loop, so it must still be off before this call and
        // on after it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(controller->ucEnabled());
    }
}

TEST_F(Creation, ChecksRefuseWithACautionAndRunNothing)
{
    // Opening for writing is enough to create these empty files. Zipped.dmg exists beside
    // Zipped.dmg.gz, so the .dmg.gz case also shows that the alert names the final file and not
    // the one it is packed from.
    QFile(path(QStringLiteral("Documents/Taken.dmg"))).open(QIODevice::WriteOnly);
    QFile(path(QStringLiteral("Documents/Zipped.dmg.gz"))).open(QIODevice::WriteOnly);
    QFile(path(QStringLiteral("Documents/Zipped.dmg"))).open(QIODevice::WriteOnly);
    // A null title means the run must go ahead, and a null message leaves the alert's text
    // unchecked. sizeAfter is the size field after a refusal: 3.9 and -3 become 4.00 and 4096
    // becomes 2048.00, the limit that was crossed, while the other refusals leave the typed size
    // alone.
    struct Case { const char* name; const char* image; const char* volume; const char* size; const char* format;
                  const char* title; const char* message; const char* sizeAfter; };
    const Case cases[] = {
        {"result exists", "Taken", "V", "10", ".dmg", "Taken.dmg already exists.", "Please choose a different name for your disk image.", "10"},
        {"img-RW checks .img", "Taken", "V", "10", ".img-RW", nullptr, nullptr, "10"},
        {"gz result exists", "Zipped", "V", "10", ".dmg.gz", "Zipped.dmg.gz already exists.", "Please choose a different name for your disk image.", "10"},
        {"empty volume", "New", "", "10", ".dmg", "Please fill in all fields.", "Please check that you have filled in all three fields.", "10"},
        {"empty size", "New", "V", "", ".dmg", "Please fill in all fields.", "Please check that you have filled in all three fields.", ""},
        {"too small", "New", "V", "3.9", ".dmg", "Volume size is too small.", "The volume size must be 4MB or greater.", "4.00"},
        {"negative", "New", "V", "-3", ".dmg", "Volume size is too small.", "The volume size must be 4MB or greater.", "4.00"},
        {"too large for HFS", "New", "V", "4096", ".dmg", "Volume size is too large.", "HFS volumes hold at most 2048MB.", "2048.00"},
        {"slash in the image name", "a/b", "V", "10", ".dmg", "Invalid name.", nullptr, "10"},
        {"colon in the volume name", "New", "a:b", "10", ".dmg", "Invalid name.", nullptr, "10"},
        {"volume name too long", "New", "1234567890123456789012345678", "10", ".dmg", "Invalid name.", nullptr, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecords();
        fill(QString::fromUtf8(c.image), QString::fromUtf8(c.volume), QString::fromUtf8(c.size), QString::fromLatin1(c.format));
        controller->createAndMount();
        if (!c.title) {
            // .img-RW looks for Taken.img, which does not exist: the run goes ahead.
            EXPECT_TRUE(alerts.isEmpty());
            EXPECT_EQ(steps.calls.size(), 5);
            controller->forceAbort();
            continue;
        }
        EXPECT_TRUE(steps.calls.isEmpty());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].kind, Kind::Caution);
        EXPECT_EQ(alerts[0].title, QString::fromUtf8(c.title));
        if (c.message)
            EXPECT_EQ(alerts[0].message, QString::fromUtf8(c.message));
        EXPECT_EQ(controller->sizeField(), QString::fromUtf8(c.sizeAfter));
        EXPECT_TRUE(controller->inputsEnabled());
        EXPECT_FALSE(controller->edited());
        // Even the first status text, "Please wait…", is absent, so the refusal came before the
        // run showed anything.
        EXPECT_TRUE(statuses.isEmpty());
    }
    // 4.0 is accepted.
    clearRecords();
    fill(QStringLiteral("New"), QStringLiteral("V"), QStringLiteral("4.0"), QStringLiteral(".dmg"));
    controller->createAndMount();
    EXPECT_TRUE(alerts.isEmpty());
}

// A size the locale cannot read is named and left in its field, never taken as 0 or replaced.
TEST_F(Creation, AnUnreadableSizeIsPointedOutAndKeptInEveryLocale)
{
    // Each row pairs a text the locale must refuse with one it must take; example is the number
    // the message shows in that locale. German groups thousands with a point, yet 1.234 is refused
    // and not taken as 1234.
    struct Case { const char* locale; const char* unreadable; const char* readable; const char* example; };
    const Case cases[] = {
        {"C", "12,5", "12.5", "12.5"},
        {"de_DE", "12.5", "12,5", "12,5"},
        {"fr_FR", "12.5", "12,5", "12,5"},
        {"de_DE", "1.234", "1234", "12,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.unreadable);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString unreadable = QString::fromUtf8(c.unreadable);
        const QString message = QStringLiteral("\u201c%1\u201d is not a size in megabytes. Write it with digits and your decimal separator, as in %2.")
                                    .arg(unreadable, QString::fromUtf8(c.example));
        clearRecords();
        fill(QStringLiteral("New"), QStringLiteral("V"), unreadable, QStringLiteral(".dmg"));
        controller->createAndMount();
        EXPECT_TRUE(steps.calls.isEmpty());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("The volume size cannot be read."));
        EXPECT_EQ(alerts[0].message, message);
        EXPECT_EQ(controller->sizeField(), unreadable);

        // The preset editor alike: nothing stored, the text kept.
        clearRecords();
        controller->openPrefs();
        // The other defaults and the preset's name are filled in, so the size is the only reason
        // left for prefsAdd() to refuse.
        controller->editImageDefault(QStringLiteral("Img"));
        controller->editVolDefault(QStringLiteral("Vol"));
        controller->editSizeDefault(unreadable);
        controller->editPrefsSetting(QStringLiteral("Preset"));
        controller->prefsAdd();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("The volume size cannot be read."));
        EXPECT_EQ(alerts[0].message, message);
        EXPECT_EQ(controller->sizeDefault(), unreadable);
        EXPECT_TRUE(controller->presetNames().isEmpty());

        // Written the locale's way, the same size is taken.
        clearRecords();
        fill(QStringLiteral("New"), QStringLiteral("V"), QString::fromUtf8(c.readable), QStringLiteral(".dmg"));
        controller->createAndMount();
        EXPECT_TRUE(alerts.isEmpty());
        ASSERT_FALSE(steps.calls.isEmpty());
        controller->forceAbort();
    }
    // The default locale belongs to the whole process and the last case leaves German there, so a
    // later test's 10.5 would be read the German way without this.
    QLocale::setDefault(QLocale::c());
}

TEST_F(Creation, EachFailedStepShowsItsAlertAndReturnsToIdle)
{
    // calls counts the failing step too. A failed format is still followed by an eject, so the
    // device is not left attached: create, attach, format and eject make four calls, as many as
    // when the eject itself fails.
    struct Case { const char* failing; int calls; const char* title; const char* message; };
    // The key "attach" has to hit the final mount only; its case reaches five calls, which it
    // could not if the earlier "attach -nomount" failed as well.
    const Case cases[] = {
        {"create", 1, "Could not open Disk.dmg.", "Please check that you have permissions to save the file or that the file doesn't already exist."},
        {"attach -nomount", 2, "Could not mount Disk.dmg.", "Could not mount the image."},
        {"format", 4, "Could not format disk image.", ""},
        {"eject", 4, "Could not format disk image.", ""},
        {"attach", 5, "Could not mount Disk.dmg.", "Could not mount the image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        clearRecords();
        afterCreateAlerts = 0;
        steps.failing = {QString::fromLatin1(c.failing)};
        fill(QStringLiteral("Disk"), QStringLiteral("Vol"), QStringLiteral("8"), QStringLiteral(".img"));
        controller->createAndMount();
        EXPECT_EQ(steps.calls.size(), c.calls);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].kind, Kind::Critical);
        EXPECT_EQ(alerts[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(alerts[0].message, QString::fromUtf8(c.message));
        EXPECT_FALSE(controller->waitVisible());
        EXPECT_FALSE(controller->edited());
        EXPECT_TRUE(controller->inputsEnabled());
        EXPECT_EQ(afterCreateAlerts, 0);
        // Pending events are handled before the check, so a late enabling of the button after a
        // failed run would be caught.
        QCoreApplication::processEvents();
        EXPECT_FALSE(controller->ucEnabled());
        // A later run picks another temporary name beside the one left behind.
        QFile(controller->tempname()).open(QIODevice::WriteOnly);
    }
    // The fields are still filled from the last case, but the files left behind now occupy
    // Disktemp.img, so this run has to put something between "Disk" and "temp.img".
    steps.failing.clear();
    clearRecords();
    controller->createAndMount();
    EXPECT_NE(QFileInfo(controller->tempname()).fileName(), QStringLiteral("Disktemp.img"));
    EXPECT_TRUE(QFileInfo(controller->tempname()).fileName().startsWith(QStringLiteral("Disk")));
    EXPECT_TRUE(QFileInfo(controller->tempname()).fileName().endsWith(QStringLiteral("temp.img")));
}

TEST_F(Creation, TheDeviceComesOnlyFromTheToolsRegistry)
{
    // Each output must end the run after create and attach, the two calls counted below.
    // /dev/disk42 is well formed and fails only because the registry has no such entry.
    struct Case { const char* name; QByteArray output; bool accepted; };
    const Case cases[] = {
        {"device not in the registry", "/dev/disk42\n", false},
        {"three digits", "/dev/disk123\n", false},
        {"a system disk", "/dev/sda\n", false},
        {"no device line", "nothing here\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecords();
        steps.deviceOutput = c.output;
        fill(QStringLiteral("Disk"), QStringLiteral("Vol"), QStringLiteral("8"), QStringLiteral(".dmg"));
        controller->createAndMount();
        EXPECT_EQ(steps.calls.size(), 2) << "nothing is formatted";
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Could not mount Disk.dmg."));
    }
    // One and two digits, with or without the newline.
    Attachment a;
    a.image = path(QStringLiteral("x.dmg"));
    ImageRegistry registry;
    // The entry ties number n to x.dmg, so the same output gives the device when asked for x.dmg
    // and an empty string when asked for other.dmg.
    const int n = registry.add(a);
    EXPECT_EQ(DiskwrightController::deviceFromOutput(QStringLiteral("/dev/disk%1\n").arg(n).toLatin1(), a.image), QStringLiteral("/dev/disk%1").arg(n));
    EXPECT_EQ(DiskwrightController::deviceFromOutput(QStringLiteral("/dev/disk%1").arg(n).toLatin1(), a.image), QStringLiteral("/dev/disk%1").arg(n));
    EXPECT_TRUE(DiskwrightController::deviceFromOutput(QStringLiteral("/dev/disk%1\n").arg(n).toLatin1(), path(QStringLiteral("other.dmg"))).isEmpty());
}

TEST_F(Creation, TheAfterCreateAlertFollowsTheSetting)
{
    // The switch is worded in the negative: true drops the alert and nothing else, since the run
    // still ends with edited() true.
    controller->noAlert(true);
    fill(QStringLiteral("Disk"), QStringLiteral("Vol"), QStringLiteral("8"), QStringLiteral(".dmg"));
    controller->createAndMount();
    EXPECT_EQ(afterCreateAlerts, 0);
    EXPECT_TRUE(controller->edited());
}
