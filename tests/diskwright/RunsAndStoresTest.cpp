/*
 * Drives whole creation and finishing runs of the controller with fake steps in place of the real
 * tools, then looks at which steps ran, which alerts came up and what was left on disk. Most runs
 * have two halves: creating an image leaves it pending, and unmountAndCompress finishes it, so a
 * finishing check first needs a pending image. A hook called at each fake step lets a test act or
 * look in the middle of a run. The last two tests turn to the settings file and compare what is on
 * disk after presets and agreement sets are added, deleted or refused.
 */
#include "EngineFixture.h"

#include "BoundedFile.h"
#include "DamagedFiles.h"
#include "PropertyList.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QCoreApplication>

namespace {

// Adds the two helpers these tests share: one brings the controller to a pending image, the other
// searches the recorded steps.
class Runs : public StartedEngineTest
{
protected:
    // Creates an image and leaves it pending, then clears the records, so later checks on steps
    // and alerts see the finishing alone. The assertion leaves this helper only: when it fails,
    // the calling test still goes on.
    void createPending(const QString& format = QStringLiteral(".dmg"))
    {
        fill(QStringLiteral("Fresh"), QStringLiteral("Fresh"), QStringLiteral("8"), format);
        controller->createAndMount(false);
        ASSERT_TRUE(controller->edited());
        controller->enableButton();
        clearRecords();
    }

    // Matches a step by its first argument or by the program's file name, so both a subcommand
    // such as "convert" and a program of that name are found. value(0) gives an empty string for a
    // call without arguments, so such calls need no special case.
    bool ran(const QString& step) const
    {
        for (const FakeSteps::Call& call : steps.calls)
            if (call.arguments.value(0) == step || QFileInfo(call.program).fileName() == step)
                return true;
        return false;
    }
};

} // namespace

// A request handed over by a second start arrives while a step waits; it must not run in the
// middle of the other run's steps.
TEST_F(Runs, AnOpenRequestDuringARunIsRefusedWithAMessage)
{
    const QString other = path(QStringLiteral("Documents/Other.dmg"));
    struct Case { const char* during; std::function<void()> run; };
    int requests = 0;
    // The hook runs inside the fake step, so both requests reach the controller while its run is
    // still under way.
    steps.onCall = [&](const FakeSteps::Call& call) {
        if (call.arguments.value(0) == QLatin1String("create") || call.arguments.value(0) == QLatin1String("convert")) {
            ++requests;
            controller->openFile(other);
            controller->mountImage(other);
        }
    };
    // The order matters: the finishing case works on the image that the creation case leaves
    // pending.
    const Case cases[] = {
        {"creation", [&] { fill(QStringLiteral("Fresh"), QStringLiteral("Fresh"), QStringLiteral("8"), QStringLiteral(".dmg")); controller->createAndMount(false); }},
        {"finishing", [&] { controller->unmountAndCompress(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.during);
        clearRecords();
        requests = 0;
        c.run();
        // Creation passes one "create" and finishing one "convert", so a count of one shows that
        // the hook fired in this run, and fired once.
        ASSERT_EQ(requests, 1);
        QStringList messages;
        // Title and message are joined with a bar so that one lookup checks that they belong to
        // the same alert.
        for (const Alert& a : alerts)
            messages.append(a.title + QLatin1Char('|') + a.message);
        EXPECT_TRUE(messages.contains(QStringLiteral("Could not mount the image.|Diskwright is still working on another image. "
                                                     "Open Other.dmg again when it has finished.")))
            << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(messages.contains(QStringLiteral("Could not mount all images.|Diskwright is still working on another image.")));
        // Being told is not enough: the refused path must not turn up among the arguments of a
        // step either.
        for (const FakeSteps::Call& call : steps.calls)
            EXPECT_FALSE(call.arguments.contains(other)) << call.line().toStdString();
        EXPECT_FALSE(controller->busy());
    }
    // Once the run has ended the same request goes ahead.
    steps.onCall = nullptr;
    clearRecords();
    controller->openFile(other);
    EXPECT_TRUE(ran(QStringLiteral("verify")));
}

// Whatever the format: a .dmg.gz is opened as the .dmg it holds, beside the same companion.
TEST_F(Runs, ALeftoverCompanionOfTheNewImageGoesBeforeItIsWritten)
{
    struct Case { const char* format; const char* image; };
    const Case cases[] = {{".dmg", "Fresh.dmg"}, {".dmg-RW", "Fresh.dmg"}, {".img", "Fresh.img"}, {".img-RW", "Fresh.img"}, {".dmg.gz", "Fresh.dmg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The companion takes the name of the image that is written, not the format's title: for
        // ".img-RW" it is "._Fresh.img", for ".dmg.gz" it is "._Fresh.dmg".
        const QString companion = path(QStringLiteral("Documents/._") + QLatin1String(c.image));
        {
            QFile f(companion);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("an older image's licence");
        }
        createPending(QString::fromLatin1(c.format));
        bool goneBeforeConvert = false;
        // Looks at the disk at the moment of conversion, because a check after the run could not
        // tell a removal before the write from one after it. The flag starts as false, so a run
        // that never converts fails too.
        steps.onCall = [&](const FakeSteps::Call& call) {
            if (call.arguments.value(0) == QLatin1String("convert"))
                goneBeforeConvert = !QFileInfo::exists(companion);
        };
        controller->unmountAndCompress(false);
        EXPECT_TRUE(goneBeforeConvert);
        EXPECT_FALSE(QFileInfo::exists(companion));
        EXPECT_TRUE(alerts.isEmpty());
        // The hook refers to variables of this pass of the loop, so it is dropped before they go
        // out of scope.
        steps.onCall = nullptr;
    }

    // Beside an image that is there, the companion is that image's own: a .dmg.gz of the same
    // name leaves it.
    const QString existing = path(QStringLiteral("Documents/Fresh.dmg"));
    const QString own = path(QStringLiteral("Documents/._Fresh.dmg"));
    for (const QString& file : {existing, own}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    createPending(QStringLiteral(".dmg.gz"));
    controller->unmountAndCompress(false);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(own));
    // Both files have to go before the next part, which puts a directory where the companion file
    // stands now.
    ASSERT_TRUE(QFile::remove(existing));
    ASSERT_TRUE(QFile::remove(own));

    // One that cannot be removed stops the finishing before anything is written.
    const QString companion = path(QStringLiteral("Documents/._Fresh.dmg"));
    // A directory with something in it takes the companion's place. Neither unlink nor rmdir
    // removes that, so the removal fails whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(companion + QStringLiteral("/x")));
    clearRecords();
    createPending();
    controller->unmountAndCompress(false);
    EXPECT_FALSE(ran(QStringLiteral("convert")));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Could not compress disk image."));
    EXPECT_TRUE(controller->edited());
}

TEST_F(Runs, AnItemThePendingVolumeCannotHoldIsNamedAndTheImageStaysPending)
{
    createPending();
    const QString volume = controller->getDiskName();
    ASSERT_FALSE(volume.isEmpty());
    // The disk name serves as the path of the volume's folder, so the file is written straight
    // into the pending volume.
    const QString bad = volume + QStringLiteral("/\u65e5\u672c.txt");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    controller->unmountAndCompress(false);
    ASSERT_EQ(alerts.size(), 1);
    // Neither of the two characters exists in Mac OS Roman; the message names the first, U+65E5,
    // and does not mention U+672C.
    EXPECT_EQ(alerts[0].message,
              QStringLiteral("\u201c\u65e5\u672c.txt\u201d cannot be stored on an HFS volume: Mac OS Roman has no \u201c\u65e5\u201d (U+65E5)"));
    // The refusal has to come before the eject, while the volume is still there for the item to be
    // renamed on it.
    EXPECT_FALSE(ran(QStringLiteral("eject")));
    EXPECT_EQ(forceSheets, 0);
    EXPECT_TRUE(controller->edited());
    EXPECT_TRUE(controller->ucEnabled());
    EXPECT_FALSE(controller->waitVisible());
    EXPECT_TRUE(QFileInfo::exists(bad));

    // Renamed, the same press finishes the image.
    ASSERT_TRUE(QFile::rename(bad, volume + QStringLiteral("/Nihon.txt")));
    // Drops the alert of the first press, so that the empty list below speaks for the second press
    // alone.
    clearRecords();
    controller->unmountAndCompress(false);
    EXPECT_TRUE(ran(QStringLiteral("eject")));
    EXPECT_TRUE(ran(QStringLiteral("convert")));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(controller->edited());
}

TEST_F(Runs, PresetsAndAgreementSetsAreWrittenWhenTheyChange)
{
    // A domain of its own gives the test its own settings file. It is set before the controller is
    // made, so that the controller starts with that file.
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.DiskwrightRunsTest"));
    makeController();
    ASSERT_TRUE(controller->start());
    const QString file = UserDefaults::standard().path();
    // Reads the file from disk again at each call, so a value counts only once it has been
    // written. A file that cannot be read gives an empty value, and the comparison fails instead
    // of crashing.
    auto stored = [&](const QString& key) { return PropertyList::read(file).value_or(QVariant()).toMap().value(key); };

    controller->openPrefs();
    controller->editImageDefault(QStringLiteral("Img"));
    controller->editVolDefault(QStringLiteral("Vol"));
    controller->editSizeDefault(QStringLiteral("12"));
    controller->editPrefsSetting(QStringLiteral("Kept"));
    controller->prefsAdd();
    // The first element of the stored list is itself the list of preset names.
    EXPECT_EQ(stored(QStringLiteral("defaultsSettings")).toList().value(0).toStringList(), QStringList{QStringLiteral("Kept")});

    AgreementEditor& editor = controller->agreementEditor();
    editor.textDidChange(QStringLiteral("Terms."));
    editor.add();
    editor.openSaveSetSheet();
    editor.editSaveSetName(QStringLiteral("Standard"));
    editor.saveSet();
    const QVariantList sets = stored(QStringLiteral("agreesets")).toList();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Standard"));

    editor.openLoadSetSheet();
    editor.selectSetRow(0);
    editor.deleteSelectedSet();
    EXPECT_TRUE(stored(QStringLiteral("agreesets")).toList().isEmpty());
    // Row 0 of the preset menu means no preset, so the first preset is row 1; the rows of the
    // agreement sets above count from 0.
    controller->prefsSelectAction(1);
    controller->prefsDelete();
    EXPECT_TRUE(stored(QStringLiteral("defaultsSettings")).toList().value(0).toList().isEmpty());
    UserDefaults::setApplicationDomain(QString());
}

// Saved sets and presets live in Diskwright's settings file: one that would make that file larger
// than its reader takes would lose every setting at the next start. Such a set or preset is not
// saved; the person is told once, naming the limit, and the file stays as it was.
TEST_F(Runs, ASetOrPresetTheSettingsFileCannotHoldIsNotSaved)
{
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.DiskwrightBoundsTest"));
    makeController();
    ASSERT_TRUE(controller->start());
    const QString file = UserDefaults::standard().path();
    QStringList told;
    // The reporter and the editor's own alerts go into one list, so its length shows whether a
    // refusal was told twice by different routes.
    DamagedFiles::setReporter([&](const QString& message) { told << message; });
    AgreementEditor& editor = controller->agreementEditor();
    QObject::connect(&editor, &AgreementEditor::alertRequested,
                     [&](const QString& title, const QString& message) { told << title + QLatin1Char(' ') + message; });
    editor.textDidChange(QStringLiteral("Terms."));
    editor.add();
    auto saveSet = [&](const QString& name) {
        editor.openSaveSetSheet();
        editor.editSaveSetName(name);
        editor.saveSet();
    };
    saveSet(QStringLiteral("x"));
    // The file now holds one set with a one-letter name, and each further letter adds one byte.
    // With a limit of 1000 and a file of 400 bytes this gives 601 letters: 600 more than now,
    // which fills the file to exactly 1000.
    const qsizetype letters = 1 + UserDefaults::kMaxBytes - QFileInfo(file).size();
    editor.openLoadSetSheet();
    editor.selectSetRow(0);
    // The measuring set has to go first, or the long one would be stored beside it and pass the
    // limit.
    editor.deleteSelectedSet();
    editor.closeLoadSetSheet();

    const QString longest(letters, QLatin1Char('x'));
    saveSet(longest);
    // Exactly the limit is still accepted; the refusal starts one byte above it.
    EXPECT_EQ(QFileInfo(file).size(), UserDefaults::kMaxBytes);
    EXPECT_EQ(editor.sets().numberOfRows(), 1);
    const QByteArray written = TestEnvironment::readFile(file);
    // The message is cut to 300 characters because it may contain the very long name.
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').left(300).toStdString();

    // The file is full to the last byte, so even a set with a one-letter name is too much.
    saveSet(QStringLiteral("y"));
    EXPECT_EQ(editor.sets().numberOfRows(), 1);
    EXPECT_TRUE(editor.saveSheetOpen()) << "left open to be cancelled or named again";
    EXPECT_EQ(TestEnvironment::readFile(file), written);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The agreement set cannot be saved. "))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("more than the " + BoundedFile::describeSize(UserDefaults::kMaxBytes))) << told[0].toStdString();

    // A preset is kept in the same file, and refused the same way.
    controller->openPrefs();
    controller->editImageDefault(QStringLiteral("Img"));
    controller->editVolDefault(QStringLiteral("Vol"));
    controller->editSizeDefault(QStringLiteral("12"));
    controller->editPrefsSetting(QStringLiteral("One too many"));
    controller->prefsAdd();
    // The refused preset must not stay in the controller's list either, where it would look saved
    // until the next start.
    EXPECT_TRUE(controller->presetNames().isEmpty());
    EXPECT_EQ(TestEnvironment::readFile(file), written);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("The preset cannot be saved."));
    EXPECT_TRUE(alerts[0].message.contains("more than the " + BoundedFile::describeSize(UserDefaults::kMaxBytes))) << alerts[0].message.toStdString();
    EXPECT_EQ(told.size(), 1) << "told once, by the window that asked";
    // The reporter writes to a local list, so it is taken away before that list goes out of scope.
    DamagedFiles::setReporter(nullptr);

    const QVariantList sets = PropertyList::read(file).value_or(QVariant()).toMap().value(QStringLiteral("agreesets")).toList();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].toMap().value(QStringLiteral("name")).toString(), longest);
    UserDefaults::setApplicationDomain(QString());
}
