// Licence agreements written into finished images and the mount with its licence prompt, on the
// real diskimage tool, gzip and mv, in a temporary HOME.
#include "AppleDouble.h"
#include "DiskwrightController.h"
#include "EngineFixture.h"
#include "ImageResources.h"
#include "LicencePromptWindow.h"
#include "ProcessStepRunner.h"
#include "Udif.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives a real controller and real processes inside a temporary HOME. Alerts are kept as
// "title/message", and the requests for a prompt or a quit are counted, so a test can tell what
// the person would have seen. finish() makes an image with the controller's own steps, and
// TearDown() ejects what is still attached.
class LicenceMount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("hformat")).isEmpty())
            GTEST_SKIP() << "hfsutils is needed";
        ASSERT_TRUE(home.isValid());
        useAsDiskwrightHome(home.path());
        // LANG is what the tool chooses the agreement's language by; the child processes inherit
        // it from here.
        qputenv("LANG", "en_US.UTF-8");
        controller = std::make_unique<DiskwrightController>(runner);
        DiskwrightController::Tools tools;
        tools.diskimage = QStringLiteral(DISKIMAGE_TOOL);
        controller->setTools(tools);
        controller->setDelays(0, 0);
        controller->setTemporaryBase(home.path() + QStringLiteral("/tmp"));
        QObject::connect(controller.get(), &DiskwrightController::alertRequested,
                         [this](DiskwrightController::AlertKind, const QString& title, const QString& message, DiskwrightController::AlertWindow) {
                             alerts.append(title + QLatin1Char('/') + message);
                         });
        QObject::connect(controller.get(), &DiskwrightController::licencePromptRequested, [this] { ++prompts; });
        QObject::connect(controller.get(), &DiskwrightController::quitRequested, [this] { ++quits; });
        // Started last, once the tool, delays and folder are set and the signals connected, so
        // that an alert raised while starting is recorded too.
        ASSERT_TRUE(controller->start());
    }

    // Runs after a failed or skipped test as well. The tool's runtime folder holds a disk*.json
    // for an attached device, and the name without its ending gives the device: "disk1.json" is
    // ejected as /dev/disk1. With no such folder the list is empty and nothing is run.
    void TearDown() override
    {
        // Nothing of ours stays attached.
        for (const QFileInfo& device : QDir(home.path() + QStringLiteral("/run/diskimage")).entryInfoList({QStringLiteral("disk*.json")}))
            QProcess::execute(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("eject"), QStringLiteral("-force"),
                                                               QStringLiteral("/dev/") + device.baseName()});
    }

    // A finished image in ~/Documents, with the agreements listed at that moment.
    QString finish(const QString& name, const QString& format, const QString& volume)
    {
        // The order matters: fields, format, create and mount, a file put in, then unmount and
        // compress. The list of agreements outlives an image, so those added earlier are still
        // listed for later ones. Both checks want alerts to be empty, so a test clears it first,
        // and a test that expects an alert takes the steps itself.
        controller->editImageField(name);
        controller->editVolField(volume);
        controller->editSizeField(QStringLiteral("5"));
        controller->formatAction(format);
        controller->createAndMount();
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        QFile file(controller->getDiskName() + QStringLiteral("/inside.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("inside\n");
        // Closed before the unmount, so that the buffered bytes are in the folder when the volume
        // is written.
        file.close();
        controller->unmountAndCompress();
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        // The returned path ends in .img only for formats that begin with ".img", and in .dmg for
        // the rest: ".dmg-RW" gives "Writable.dmg". For ".dmg.gz" the finished file carries a
        // further ".gz", so that caller builds the path itself.
        return home.path() + QStringLiteral("/Documents/") + name + (format.startsWith(QLatin1String(".img")) ? QStringLiteral(".img") : QStringLiteral(".dmg"));
    }

    void addAgreement(const QString& language, const QString& text)
    {
        // The editor is given the language, then the text, and add() puts the two in the list that
        // finish() works with.
        AgreementEditor& editor = controller->agreementEditor();
        editor.selectLanguage(language);
        editor.textDidChange(text);
        editor.add();
    }

    QString volume(const QString& name) const { return home.path() + QStringLiteral("/Volumes/") + name; }

    // Members are destroyed in reverse order: the controller goes before the runner it was made
    // with, and the temporary HOME is removed after both.
    QTemporaryDir home;
    ProcessStepRunner runner;
    std::unique_ptr<DiskwrightController> controller;
    QStringList alerts;
    int prompts = 0;
    int quits = 0;
};

// Reads the resources held in the image itself and does not look at a companion. No value means
// that the file could not be read as an image; an image without resources gives an empty fork.
std::optional<ResourceFork> flattenedOf(const QString& image)
{
    QFile file(image);
    Udif::Reader reader;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !reader.load(file, &error))
        return std::nullopt;
    return ImageResources::flattened(reader, &error);
}

} // namespace

// Follows the same two agreements through three formats, as the list stays filled from one
// finish() to the next. The English text is TEXT 5002 and the Japanese one TEXT 5006.
TEST_F(LicenceMount, FinishedImagesCarryTheAgreementsWhereTheirFormatKeepsThem)
{
    addAgreement(QStringLiteral("English"), QStringLiteral("You may copy this disk."));
    addAgreement(QStringLiteral("Japanese"), QStringLiteral("このディスクを複製できます。"));

    // .dmg: unflattened, written, flattened again: the property list holds them, no companion stays.
    const QString dmg = finish(QStringLiteral("Licensed"), QStringLiteral(".dmg"), QStringLiteral("Licensed"));
    std::optional<ResourceFork> fork = flattenedOf(dmg);
    ASSERT_TRUE(fork);
    EXPECT_TRUE(fork->find("LPic", 5000));
    EXPECT_EQ(fork->ofType("STR#").size(), 16);
    EXPECT_EQ(fork->find("TEXT", 5002)->data, QByteArray("You may copy this disk."));
    EXPECT_TRUE(fork->find("TEXT", 5006));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/Documents/._Licensed.dmg")));
    // Writing resources into a finished image changes the file, so the tool's own check is run on
    // it, and again after the round trip below.
    EXPECT_EQ(QProcess::execute(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("verify"), dmg}), 0);

    // unflatten moves them into the AppleDouble companion, flatten back.
    ASSERT_EQ(QProcess::execute(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("unflatten"), dmg}), 0);
    QString error;
    std::optional<ResourceFork> beside = ImageResources::companion(dmg, &error);
    ASSERT_TRUE(beside) << error.toStdString();
    EXPECT_EQ(beside->find("TEXT", 5002)->data, QByteArray("You may copy this disk."));
    // Empty here shows that unflatten moved the resources and did not merely copy them.
    EXPECT_TRUE(flattenedOf(dmg)->isEmpty());
    ASSERT_EQ(QProcess::execute(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("flatten"), dmg}), 0);
    EXPECT_TRUE(flattenedOf(dmg)->find("TEXT", 5006));
    EXPECT_EQ(QProcess::execute(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("verify"), dmg}), 0);

    // .img: written straight into the companion.
    const QString img = finish(QStringLiteral("Plain"), QStringLiteral(".img"), QStringLiteral("Plain"));
    beside = ImageResources::companion(img, &error);
    ASSERT_TRUE(beside) << error.toStdString();
    EXPECT_TRUE(beside->find("TEXT", 5002));

    // The other formats never carry them.
    const QString rw = finish(QStringLiteral("Writable"), QStringLiteral(".dmg-RW"), QStringLiteral("Writable"));
    EXPECT_TRUE(flattenedOf(rw)->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AppleDouble::companionPath(rw)));
}

// Hangul has no form in Simplified Chinese's encoding.
const QString kUnholdable = QStringLiteral("\u8bb8\u53ef \ud55c");
// The first two characters of the text are Simplified Chinese and fit, so the message names only
// the Hangul one, with its code point.
const QString kUnholdableNamed = QStringLiteral("The encoding of Simplified Chinese cannot hold the character \u201c\ud55c\u201d (U+D55C).");

TEST_F(LicenceMount, AStoredSetIsCheckedAsItLoadsAndKeepsWhatItsLanguagesHold)
{
    QStringList editorAlerts;
    // The editor has an alert signal of its own, apart from the controller's that SetUp() listens
    // to.
    QObject::connect(&controller->agreementEditor(), &AgreementEditor::alertRequested,
                     [&](const QString& title, const QString& message) { editorAlerts.append(title + QLatin1Char('/') + message); });
    auto entry = [](const QString& language, const QString& text) {
        return QVariantMap{{QStringLiteral("lang"), language}, {QStringLiteral("fulltext"), text}, {QStringLiteral("text"), text}};
    };
    // As the settings file may hold it: written before, or by hand.
    controller->agreeSetsDataSource().putData({QVariantMap{
        {QStringLiteral("name"), QStringLiteral("Stored")},
        {QStringLiteral("values"), QVariantList{entry(QStringLiteral("English"), QStringLiteral("You may copy this disk.")),
                                                 entry(QStringLiteral("Simplified Chinese"), kUnholdable)}}}});
    AgreementEditor& editor = controller->agreementEditor();
    // The order is that of the sheet: it is opened, a row is selected, then the set is loaded from
    // that row.
    editor.openLoadSetSheet();
    editor.selectSetRow(0);
    editor.loadSet();
    ASSERT_EQ(editorAlerts.size(), 1);
    EXPECT_EQ(editorAlerts.first(), QStringLiteral("Some agreements of the set were not loaded./") + kUnholdableNamed);
    // The entry that fails is left out alone; the English one before it still reaches the list,
    // and from there the image below.
    ASSERT_EQ(controller->agreeDataSource().numberOfRows(), 1);
    EXPECT_EQ(controller->agreeDataSource().rows().first().toMap().value(QStringLiteral("lang")), QStringLiteral("English"));
    // The stored set itself is kept as it was, for the person to mend.
    EXPECT_EQ(controller->agreeSetsDataSource().rows().first().toMap().value(QStringLiteral("values")).toList().size(), 2);

    const QString dmg = finish(QStringLiteral("Loaded"), QStringLiteral(".dmg"), QStringLiteral("Loaded"));
    const std::optional<ResourceFork> fork = flattenedOf(dmg);
    ASSERT_TRUE(fork);
    ASSERT_TRUE(fork->find("TEXT", 5002));
    EXPECT_EQ(fork->find("TEXT", 5002)->data, QByteArray("You may copy this disk."));
}

TEST_F(LicenceMount, AnAgreementItsLanguageCannotHoldIsNamedAndTheOthersStillGoIn)
{
    // Listed without the editor's check, as an edited table cell may leave it.
    controller->agreeDataSource().putData(
        {QVariantMap{{QStringLiteral("lang"), QStringLiteral("English")}, {QStringLiteral("fulltext"), QStringLiteral("You may copy this disk.")}},
         QVariantMap{{QStringLiteral("lang"), QStringLiteral("Simplified Chinese")}, {QStringLiteral("fulltext"), kUnholdable}}});
    // These are the steps of finish() written out, as the alert expected after
    // unmountAndCompress() would fail the check at its end.
    controller->editImageField(QStringLiteral("Partly"));
    controller->editVolField(QStringLiteral("Partly"));
    controller->editSizeField(QStringLiteral("5"));
    controller->formatAction(QStringLiteral(".img"));
    controller->createAndMount();
    ASSERT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    controller->unmountAndCompress();
    ASSERT_EQ(alerts.size(), 1);
    // Compared as std::string, so that a failure prints readable text.
    EXPECT_EQ(alerts.first().toStdString(),
              (QStringLiteral("Could not write the licence agreements./The image carries the other agreements.\n") + kUnholdableNamed).toStdString());
    QString error;
    const std::optional<ResourceFork> beside = ImageResources::companion(home.path() + QStringLiteral("/Documents/Partly.img"), &error);
    ASSERT_TRUE(beside) << error.toStdString();
    ASSERT_TRUE(beside->find("TEXT", 5002));
    EXPECT_EQ(beside->find("TEXT", 5002)->data, QByteArray("You may copy this disk."));
    EXPECT_FALSE(beside->find("TEXT", 5010));

    // With no agreement left to write, no licence resources at all: the image mounts without a prompt.
    alerts.clear();
    controller->agreeDataSource().putData({QVariantMap{{QStringLiteral("lang"), QStringLiteral("Simplified Chinese")},
                                                       {QStringLiteral("fulltext"), kUnholdable}}});
    // Size and format are not set again; they stay at 5 and ".img" from the image before.
    controller->editImageField(QStringLiteral("None"));
    controller->editVolField(QStringLiteral("None"));
    controller->createAndMount();
    controller->unmountAndCompress();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().toStdString(),
              (QStringLiteral("Could not write the licence agreements./The image carries no agreement.\n") + kUnholdableNamed).toStdString());
    EXPECT_FALSE(QFileInfo::exists(AppleDouble::companionPath(home.path() + QStringLiteral("/Documents/None.img"))));
}

TEST_F(LicenceMount, TheVolumeAppearsOnlyAfterAgree)
{
    addAgreement(QStringLiteral("English"), QStringLiteral("Line one of the licence.\nLine two."));
    const QString dmg = finish(QStringLiteral("Agreed"), QStringLiteral(".dmg"), QStringLiteral("Agreed"));

    controller->mountImage(dmg);
    ASSERT_EQ(prompts, 1);
    EXPECT_TRUE(controller->licencePromptVisible());
    // Only the beginning is compared, because instructions that name the buttons follow the
    // agreement.
    EXPECT_TRUE(controller->licenceText().startsWith(QStringLiteral("Line one of the licence.\nLine two."))) << controller->licenceText().toStdString();
    EXPECT_FALSE(controller->mountEnabled());
    EXPECT_FALSE(QFileInfo::exists(volume(QStringLiteral("Agreed"))));
    // A second mount waits for the first answer.
    controller->mountImage(dmg);
    // The refused second mount raises one alert and no prompt: the next prompt below is counted as
    // the second, not the third.
    EXPECT_EQ(alerts.size(), 1);
    alerts.clear();

    // Declining is no error, so no alert follows, and the same image can be mounted again and asks
    // again.
    controller->agreementDisagree();
    EXPECT_FALSE(controller->licencePromptVisible());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(volume(QStringLiteral("Agreed"))));

    controller->mountImage(dmg);
    ASSERT_EQ(prompts, 2);
    controller->agreementAgree();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(volume(QStringLiteral("Agreed")) + QStringLiteral("/inside.txt")));
    EXPECT_TRUE(controller->mountEnabled());
}

// The instructions shown name the buttons in the agreement's language; the buttons read the same.
TEST_F(LicenceMount, ThePromptsButtonsCarryTheNamesTheAgreementGivesForItsLanguage)
{
    addAgreement(QStringLiteral("English"), QStringLiteral("Read this."));
    addAgreement(QStringLiteral("German"), QStringLiteral("Lies das."));
    const QString dmg = finish(QStringLiteral("Vertrag"), QStringLiteral(".dmg"), QStringLiteral("Vertrag"));

    struct Case { const char* locale; const char* text; const char* agree; const char* disagree; };
    // Both cases use the same image, so the locale alone decides between the two texts.
    const Case cases[] = {{"de_DE", "Lies das.", "Akzeptieren", "Ablehnen"}, {"en_US", "Read this.", "Agree", "Disagree"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The tool reads the locale from its environment, the application from its default.
        qputenv("LANG", QByteArray(c.locale) + ".UTF-8");
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        controller->mountImage(dmg);
        ASSERT_TRUE(controller->licencePromptVisible()) << alerts.join(QLatin1Char('\n')).toStdString();
        // Made anew for each case while the prompt is waiting, so that the buttons take their
        // names from this prompt.
        LicencePromptWindow window(*controller, nullptr);
        window.present();
        EXPECT_TRUE(controller->licenceText().startsWith(QString::fromLatin1(c.text))) << controller->licenceText().toStdString();
        EXPECT_TRUE(controller->licenceText().contains(QString::fromUtf8(c.agree)));
        EXPECT_EQ(window.agreeButton()->text(), QString::fromUtf8(c.agree));
        EXPECT_EQ(window.disagreeButton()->text(), QString::fromUtf8(c.disagree));
        window.hide();
        // Ends the waiting prompt; otherwise the next case's mount would be refused.
        controller->agreementDisagree();
    }
    // The default locale and LANG belong to the whole process and would carry over into later
    // tests.
    QLocale::setDefault(QLocale(QLocale::C));
    qputenv("LANG", "en_US.UTF-8");
}

TEST_F(LicenceMount, AnImageWithoutAgreementMountsAtOnceWhateverItsPathHolds)
{
    const QString plain = finish(QStringLiteral("NoLicence"), QStringLiteral(".dmg"), QStringLiteral("Awkward"));
    // The quotes, the command substitution and the line break would each change the path if a
    // shell or a line-by-line reader took part. A run of "touch pwned" would leave its file in the
    // working directory, so the Documents folder and the test's own directory are looked at.
    const QString awkward = home.path() + QStringLiteral("/Documents/it's \"odd\"; $(touch pwned) `x`\nname.dmg");
    ASSERT_TRUE(QFile::rename(plain, awkward));
    controller->mountImage(awkward);
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(volume(QStringLiteral("Awkward")) + QStringLiteral("/inside.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/Documents/pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/pwned")));
}

TEST_F(LicenceMount, GzippedImagesAreDecompressedToAFreeNameAndOtherFilesRefused)
{
    const QString image = finish(QStringLiteral("x"), QStringLiteral(".dmg"), QStringLiteral("Zipped"));
    const QString docs = home.path() + QStringLiteral("/Documents/");
    // -k keeps x.dmg beside x.dmg.gz, so that name is taken when the image is decompressed.
    ASSERT_EQ(QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-k"), image}), 0);
    // x.dmg and x 1.dmg exist, so the compressed file becomes x 2.dmg.gz and mounts as x 2.dmg.
    ASSERT_TRUE(QFile::copy(image, docs + QStringLiteral("x 1.dmg")));
    controller->mountImage(docs + QStringLiteral("x.dmg.gz"));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("x 2.dmg")));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("x.dmg.gz")));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("x 2.dmg.gz"))); // removed once verified
    EXPECT_TRUE(QFileInfo::exists(volume(QStringLiteral("Zipped")) + QStringLiteral("/inside.txt")));

    QFile notes(docs + QStringLiteral("notes.txt.gz"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not gzip at all");
    notes.close();
    controller->mountImage(notes.fileName());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), QStringLiteral("Could not mount all images./Some of the images failed to mount."));
    alerts.clear();
    // openFile() returns true even for a file it refuses, so the refusal shows in the alert alone.
    // The same file gives a different text here than through mountImage().
    EXPECT_TRUE(controller->openFile(notes.fileName()));
    EXPECT_EQ(alerts.value(0), QStringLiteral("Could not mount the image./The gzipped file may not be a disk image."));
    EXPECT_TRUE(notes.exists());

    // A damaged compressed image keeps its compressed original.
    QFile broken(docs + QStringLiteral("broken.dmg.gz"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not gzip either");
    broken.close();
    alerts.clear();
    // This name passes as a gzipped image, unlike notes.txt.gz, so the failure comes from the
    // contents. The compressed file is the only copy and has to outlast that failure.
    controller->mountImage(broken.fileName());
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(broken.exists());
}

// A .dmg.gz carries no licence; a companion left beside the .dmg it holds is an earlier image's.
TEST_F(LicenceMount, AGzippedImageNeverTakesUpALeftoverCompanion)
{
    addAgreement(QStringLiteral("English"), QStringLiteral("An earlier image's licence."));
    // An .img keeps its licence in a companion, which makes a readable one to copy from: had the
    // copy been taken up, a prompt would appear.
    const QString licensed = finish(QStringLiteral("Earlier"), QStringLiteral(".img"), QStringLiteral("Earlier"));
    const QString docs = home.path() + QStringLiteral("/Documents/");
    // The agreement is still listed, yet this format takes none. The returned path is not used, as
    // it lacks the ".gz".
    finish(QStringLiteral("Fresh"), QStringLiteral(".dmg.gz"), QStringLiteral("Fresh"));
    ASSERT_TRUE(QFileInfo::exists(docs + QStringLiteral("Fresh.dmg.gz")));
    const QString leftover = docs + QStringLiteral("._Fresh.dmg");
    ASSERT_TRUE(QFile::copy(AppleDouble::companionPath(licensed), leftover));
    // The lambda closes the file at its end, before openFile() runs.
    const QByteArray before = [&] {
        QFile f(leftover);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // No Fresh.dmg exists, but the leftover would be its companion, so the name counts as taken
    // and the image has to go to "Fresh 1.dmg".
    EXPECT_TRUE(controller->openFile(docs + QStringLiteral("Fresh.dmg.gz")));
    EXPECT_EQ(prompts, 0) << controller->licenceText().toStdString();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(volume(QStringLiteral("Fresh")) + QStringLiteral("/inside.txt")));
    // The image took a name of its own; the leftover is left as it was.
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("Fresh 1.dmg")));
    QFile after(leftover);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(LicenceMount, AnImageOpenedAtLaunchEndsTheApplicationUnlessSomethingWaits)
{
    // Finished before the agreement is added, so this image has no licence.
    const QString plain = finish(QStringLiteral("Launch"), QStringLiteral(".dmg"), QStringLiteral("Launch"));
    addAgreement(QStringLiteral("English"), QStringLiteral("Agree first."));
    const QString licensed = finish(QStringLiteral("LaunchLicensed"), QStringLiteral(".dmg"), QStringLiteral("LaunchLicensed"));

    // Until finishLaunching() is called, an opened file counts as the reason for the launch, and
    // once it is mounted with nothing left to ask, the application is to quit.
    EXPECT_TRUE(controller->openFile(plain));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(controller->openFile(licensed));
    EXPECT_EQ(quits, 1) << "a waiting licence keeps the application";
    controller->agreementAgree();
    EXPECT_TRUE(QFileInfo::exists(volume(QStringLiteral("LaunchLicensed"))));

    controller->finishLaunching();
    QProcess::execute(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("eject"), QStringLiteral("/dev/disk1")});
    EXPECT_TRUE(controller->openFile(plain));
    // The count never goes down, so 1 also rules out a quit request from agreementAgree() above.
    EXPECT_EQ(quits, 1) << "an application that was running stays";
}
