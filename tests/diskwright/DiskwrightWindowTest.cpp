// Diskwright's windows, driven by their controls and key events. With DISKWRIGHT_SHOTS set to a
// folder (and a real display), the test also saves screenshots of the main window, the wait sheet
// in the middle of a run and the preset editor.
#include "AgreementEditorWindow.h"
#include "DiskwrightWindow.h"
#include "FakeToolRunner.h"
#include "LicencePromptWindow.h"
#include "EngineFixture.h"
#include "PresetEditorWindow.h"
#include "Sheet.h"
#include "SoundService.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QProgressBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

namespace {

// An unset variable gives an empty string, which screenshot() takes as "take no pictures" and
// QVERIFY_WAIT() takes as "a short wait is enough".
QString shotFolder()
{
    return qEnvironmentVariable("DISKWRIGHT_SHOTS");
}

// Captures the whole root window with import, or with scrot where import is not on the path, so
// title bars and attached sheets are in the picture as well. The exit code is not looked at: a
// capture that fails does not fail the test.
void screenshot(const QString& name)
{
    if (shotFolder().isEmpty())
        return;
    // Another process takes the picture and sees only what is already on the display, so pending
    // events are handled first and the display then gets 300 ms to catch up.
    QCoreApplication::processEvents();
    QTest::qWait(300);
    const QString file = shotFolder() + QLatin1Char('/') + name;
    if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    else
        QProcess::execute(QStringLiteral("scrot"), {QStringLiteral("-o"), file});
}

// The fake steps, looking at the window while each step runs.
class WatchedSteps : public FakeSteps
{
public:
    // The hook runs before the fake step does, so it sees the window as it stands at the start of
    // that step. The first argument is the step's own name, such as "create" or "attach"; value(0)
    // gives an empty string for a step without arguments instead of failing.
    StepResult run(const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        if (onStep)
            onStep(arguments.value(0));
        return FakeSteps::run(program, arguments, workingFolder);
    }
    // Empty unless a test sets it. A test whose function refers to its own local variables has to
    // clear it before they go, because this object belongs to the fixture and outlives the test
    // body.
    std::function<void(const QString&)> onStep;
};

// Puts a real window on a real controller, with only the tool steps, the sounds and the folder
// panel replaced. The controller is held by the base class, so on its own it would be destroyed
// after the members declared here, including the runner it was built on; TearDown therefore resets
// it by hand.
class DiskwrightWindowTest : public EngineTest
{
protected:
    // The order matters: the controller gets its tools, delays and temporary folder before it
    // starts, and the window exists by the time start() is called. If start() fails, the assertion
    // ends SetUp and the test body is skipped, while TearDown still runs.
    void SetUp() override
    {
        EngineTest::SetUp();
        auto sounds = std::make_unique<RecordingSoundService>();
        SoundService::install(std::move(sounds));
        controller = std::make_unique<DiskwrightController>(watched);
        DiskwrightController::Tools tools;
        tools.diskimage = QStringLiteral("/fake/diskimage");
        controller->setTools(tools);
        // With no delays, whatever the controller puts off is due as soon as the event loop turns,
        // so a test needs only a short wait to see it.
        controller->setDelays(0, 0);
        controller->setTemporaryBase(path(QStringLiteral("tmp")));
        window = std::make_unique<DiskwrightWindow>(*controller);
        // Takes the place of the folder panel, which would wait for a user. Each call is recorded
        // as "title|prompt|start", and chosenFolder is read at the time of the call, so a test can
        // change the answer between two commands. No value means the panel was cancelled.
        window->setFolderChooser([this](QWidget*, const QString& title, const QString& prompt, const QString& start) -> std::optional<QString> {
            chooserCalls.append(title + QLatin1Char('|') + prompt + QLatin1Char('|') + start);
            return chosenFolder;
        });
        ASSERT_TRUE(controller->start());
        window->show();
        QVERIFY_WAIT();
    }

    // Only lets the event loop run for a while; it checks nothing itself. With screenshots on, a
    // real display is in use and needs longer to place and paint windows.
    void QVERIFY_WAIT() { QTest::qWait(shotFolder().isEmpty() ? 10 : 400); }

    void TearDown() override
    {
        // Ending one sheet may leave another attached, so this goes on until none is left. The
        // window then goes before the controller it was built on.
        while (QDialog* sheet = Sheet::attachedSheet(window.get()))
            Sheet::endSheet(sheet);
        window.reset();
        controller.reset();
    }

    // Sends real key events, because setText() would get past the checks a field makes on each
    // keystroke. Selecting everything and pressing Backspace empties the field first, so the
    // result depends on the new text alone.
    void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    WatchedSteps watched;
    std::unique_ptr<DiskwrightWindow> window;
    std::optional<QString> chosenFolder;
    QStringList chooserCalls;
};

} // namespace

TEST_F(DiskwrightWindowTest, FieldsRefuseBadKeystrokesAndLeaveThePreset)
{
    // The slash, the dot and the bar are dropped one by one as they are typed, and the letters
    // around them stay: "My/Im.age|" leaves "MyImage". The controller has to hold the filtered
    // text too, not the raw keys.
    type(window->imageField(), QStringLiteral("My/Im.age|"));
    EXPECT_EQ(window->imageField()->text(), QStringLiteral("MyImage"));
    EXPECT_EQ(controller->imageField(), QStringLiteral("MyImage"));
    // Only the locale's own decimal separator: the other mark would be read as another number.
    const QString decimal = QLocale().decimalPoint();
    const QString other = decimal == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    // With a dot as the decimal mark the keys are "1a2-,.5.": the letter, the minus sign and the
    // comma are refused, the first dot is taken, and the last one is refused because the number
    // already has one. That leaves "12.5".
    type(window->sizeField(), QStringLiteral("1a2-") + other + decimal + QStringLiteral("5") + decimal);
    EXPECT_EQ(window->sizeField()->text(), QStringLiteral("12") + decimal + QStringLiteral("5"));
    type(window->volField(), QStringLiteral("123456789012345678901234567890"));
    // Thirty digits are typed and 27 stay, which is the longest name an HFS volume can have.
    EXPECT_EQ(window->volField()->text().size(), 27);
    window->formatButton()->setCurrentIndex(4);
    // Setting the index from code does not send activated(), which Qt keeps for a choice made by
    // the user, so the test sends the signal itself. The other pop-ups in these tests are driven
    // the same way.
    emit window->formatButton()->activated(4);
    EXPECT_EQ(controller->formatTitle(), QStringLiteral(".dmg.gz"));
    EXPECT_EQ(window->locationField()->text(), path(QStringLiteral("Documents")));
    // No image has been made yet, so there is nothing to compress, while Create is ready.
    EXPECT_FALSE(window->compressButton()->isEnabled());
    EXPECT_TRUE(window->createButton()->isEnabled());
}

TEST_F(DiskwrightWindowTest, CreateAndMountShowsTheWaitSheetThenThePendingState)
{
    type(window->imageField(), QStringLiteral("Backup"));
    type(window->volField(), QStringLiteral("Backup Volume"));
    type(window->sizeField(), QStringLiteral("64"));
    QStringList seen;
    // The whole run happens inside the mouse click below, so this hook is the only place from
    // which the wait sheet can be seen at work. Each entry reads "step:text:value/maximum:up or
    // down", for example "attach:Mounting volume…:6/6:up".
    watched.onStep = [&](const QString& step) {
        QCoreApplication::processEvents();
        seen.append(step + QLatin1Char(':') + window->waitInfo()->text() + QLatin1Char(':') + QString::number(window->waitBar()->value()) + QLatin1Char('/')
                    + QString::number(window->waitBar()->maximum()) + (window->waitSheet()->isVisible() ? QStringLiteral(":up") : QStringLiteral(":down")));
        if (step == QLatin1String("format"))
            screenshot(QStringLiteral("wait-sheet.png"));
    };
    QTest::mouseClick(window->createButton(), Qt::LeftButton);
    // The function refers to the local list "seen", which ends with this test, while the runner
    // lives on into TearDown.
    watched.onStep = nullptr;
    // Five steps run but the bar counts to six: it goes from 2 to 4, so the third stage passes
    // without a tool step of its own. "attach" comes twice, once to prepare the image and once to
    // mount the finished volume.
    EXPECT_EQ(seen, (QStringList{"create:Creating image…:1/6:up", "attach:Preparing for initialization…:2/6:up",
                                 "format:Formatting volume as Apple HFS…:4/6:up", "eject:Preparing volume…:5/6:up",
                                 "attach:Mounting volume…:6/6:up"}));
    EXPECT_FALSE(window->waitSheet()->isVisible());
    EXPECT_EQ(Sheet::attachedSheet(window.get()), window->alertWindow());
    EXPECT_TRUE(window->isWindowModified());
    // While the new image waits to be compressed, the window counts as modified and everything
    // that could begin another image is off.
    EXPECT_FALSE(window->createButton()->isEnabled());
    EXPECT_FALSE(window->imageField()->isEnabled());
    EXPECT_FALSE(window->createImageMenu()->isEnabled());
    // Compress is checked only after the event loop has had time to run, since it need not be on
    // at the moment the click returns.
    QTest::qWait(20);
    EXPECT_TRUE(window->compressButton()->isEnabled());

    // The after-create alert's check box stores the setting.
    window->alertBox()->setChecked(true);
    // The box and the setting are opposites: ticking the box turns showAlert off.
    EXPECT_FALSE(controller->showAlert());
    Sheet::endSheet(window->alertWindow());

    // Closing while pending shows the pending sheet and keeps the window.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Sheet::attachedSheet(window.get()), window->pendingWindow());
    Sheet::endSheet(window->pendingWindow());

    // Compressing ends the pending state: the modified mark goes, and Create and the folder
    // command come back.
    QTest::mouseClick(window->compressButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->createButton()->isEnabled());
    EXPECT_EQ(window->report()->text(), QStringLiteral("Size: 512.0 KB\nSavings: 75.0%"));
    EXPECT_TRUE(window->createImageMenu()->isEnabled());
    screenshot(QStringLiteral("main-window.png"));
}

TEST_F(DiskwrightWindowTest, AFailedStepShowsItsAlertSheet)
{
    // Names the steps, by their first argument, that the fake answers with a failure. Here the
    // very first one fails, so no image is pending afterwards and Create has to work again.
    watched.failing = {QStringLiteral("create")};
    type(window->imageField(), QStringLiteral("Disk"));
    type(window->volField(), QStringLiteral("Vol"));
    type(window->sizeField(), QStringLiteral("8"));
    QTest::mouseClick(window->createButton(), Qt::LeftButton);
    // The cast gives null both when no sheet is attached and when the sheet is of another kind, so
    // the one assertion below covers both cases before the alert is used.
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(window.get()));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Could not open Disk.dmg."));
    EXPECT_EQ(Sheet::alertButtons(alert), QStringList{"OK"});
    EXPECT_TRUE(Sheet::answerAlert(alert, QStringLiteral("OK")));
    EXPECT_TRUE(window->createButton()->isEnabled());
}

TEST_F(DiskwrightWindowTest, TheFolderCommandAndSaveFolderUseTheChooser)
{
    chosenFolder = path(QStringLiteral("Elsewhere"));
    QDir().mkpath(*chosenFolder);
    window->chooseButton()->click();
    EXPECT_EQ(window->locationField()->text(), *chosenFolder);
    // The panel opens at the folder the location field held before the choice. value(0) gives an
    // empty string if the chooser was never called, so a missing call shows up as a plain
    // mismatch.
    EXPECT_EQ(chooserCalls.value(0), QStringLiteral("Choose Location|Choose|") + path(QStringLiteral("Documents")));
    chosenFolder.reset();
    window->createImageMenu()->trigger();
    // The location field now holds Elsewhere, yet this panel still starts in Documents: choosing a
    // location does not change where the source folder is looked for.
    EXPECT_EQ(chooserCalls.value(1), QStringLiteral("Create From Folder/Disk|Create|") + path(QStringLiteral("Documents")));
    // "steps" is the base fixture's own runner, while this controller was given "watched". Both
    // have to be empty to show that no step ran.
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_TRUE(watched.calls.isEmpty()) << "a cancelled panel changes nothing";
}

TEST_F(DiskwrightWindowTest, ThePresetEditorStoresPresetsForTheMainWindow)
{
    window->presetsMenu()->trigger();
    PresetEditorWindow* prefs = window->presetEditor();
    ASSERT_TRUE(prefs->isVisible());
    type(prefs->prefsSetting(), QStringLiteral("CD"));
    type(prefs->imageDefault(), QStringLiteral("Disc"));
    type(prefs->volDefault(), QStringLiteral("Disc Volume"));
    type(prefs->sizeDefault(), QStringLiteral("650"));
    prefs->prefsFormatButton()->setCurrentIndex(3);
    emit prefs->prefsFormatButton()->activated(3);
    // "CD" is typed but not stored yet, so the button offers Add and there is nothing to delete.
    EXPECT_EQ(prefs->addButton()->text(), QStringLiteral("Add"));
    EXPECT_FALSE(prefs->deleteButton()->isEnabled());
    screenshot(QStringLiteral("preset-editor.png"));
    QTest::mouseClick(prefs->addButton(), Qt::LeftButton);
    EXPECT_EQ(prefs->prefsSelect()->currentText(), QStringLiteral("CD"));
    // Right after storing, the fields equal the stored preset and there is nothing to add. The
    // first change below turns the button into Replace, because the name is already taken.
    EXPECT_FALSE(prefs->addButton()->isEnabled());
    EXPECT_TRUE(prefs->deleteButton()->isEnabled());
    // This size is typed but never stored, as Replace is not pressed. The main window further down
    // must therefore still fill in 650, not 700.
    type(prefs->sizeDefault(), QStringLiteral("700"));
    EXPECT_EQ(prefs->addButton()->text(), QStringLiteral("Replace"));

    // The first entry stands for no preset, so one stored preset makes two entries and "CD" is at
    // index 1.
    ASSERT_EQ(window->mainSelect()->count(), 2);
    window->mainSelect()->setCurrentIndex(1);
    emit window->mainSelect()->activated(1);
    EXPECT_EQ(window->imageField()->text(), QStringLiteral("Disc"));
    EXPECT_EQ(window->volField()->text(), QStringLiteral("Disc Volume"));
    // A size taken from a preset is shown with two decimals, although it was typed as "650".
    EXPECT_EQ(window->sizeField()->text(), QStringLiteral("650.00"));
    EXPECT_EQ(window->formatButton()->currentText(), QStringLiteral(".dmg"));
    // One more key in any position makes the size differ from the preset, so the pop-up goes back
    // to its first entry. The field is not cleared first: a single keystroke has to be enough.
    QTest::keyClicks(window->sizeField(), QStringLiteral("1"));
    EXPECT_EQ(window->mainSelect()->currentIndex(), 0);
    prefs->close();
}

TEST_F(DiskwrightWindowTest, FeedbackOpensAMailLinkThroughTheWorkspace)
{
    auto workspace = std::make_unique<FakeWorkspace>();
    // Ownership moves to the Workspace on the next line, so a plain pointer is kept to read the
    // recorded requests.
    FakeWorkspace* fake = workspace.get();
    Workspace::install(std::move(workspace));
    window->sendFeedback();
    ASSERT_EQ(fake->requests.size(), 1);
    EXPECT_EQ(fake->requests[0].kind, QStringLiteral("openURL"));
    EXPECT_TRUE(fake->requests[0].path.startsWith(QStringLiteral("mailto:")));
    EXPECT_TRUE(fake->requests[0].path.endsWith(QStringLiteral("?Subject=Diskwright%20Feedback")));
}

TEST_F(DiskwrightWindowTest, TheAgreementEditorAddsSavesAndLoadsSets)
{
    ASSERT_TRUE(window->agreementMenu()->isEnabled());
    window->agreementMenu()->trigger();
    AgreementEditorWindow* editor = window->agreementEditor();
    ASSERT_TRUE(editor->isVisible());
    // With no stored sets there is nothing to load, and with an empty text there is nothing to
    // add.
    EXPECT_FALSE(editor->loadSetButton()->isEnabled());
    EXPECT_FALSE(editor->addButton()->isEnabled());

    // The keys go in after whatever the text view already holds, so the view has to be empty
    // before each call. A failed assertion in here leaves only this function, not the whole test.
    auto add = [&](const QString& language, const QString& text) {
        editor->languageButton()->setCurrentText(language);
        editor->textView()->setFocus();
        QTest::keyClicks(editor->textView(), text);
        ASSERT_TRUE(editor->addButton()->isEnabled());
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    };
    add(QStringLiteral("English"), QStringLiteral("Be nice."));
    // A successful add empties the text, which also turns the Add button off again until something
    // new is typed.
    EXPECT_TRUE(editor->textView()->toPlainText().isEmpty());
    EXPECT_FALSE(editor->addButton()->isEnabled());
    add(QStringLiteral("German"), QStringLiteral("Sei nett."));
    ASSERT_EQ(editor->table()->rowCount(), 2);
    EXPECT_EQ(editor->table()->item(0, 0)->text(), QStringLiteral("English"));
    EXPECT_EQ(editor->table()->item(1, 1)->text(), QStringLiteral("Sei nett."));
    screenshot(QStringLiteral("agreement-editor.png"));

    // A second English text is refused with an alert on the editor.
    add(QStringLiteral("English"), QStringLiteral("Again."));
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(editor));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Agreement already exists."));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("There's already an agreement for English."));
    Sheet::answerAlert(alert, QStringLiteral("OK"));
    // The refused text was not added and did not replace the first English one. It also stays in
    // the text view, which is why it is cleared by hand next.
    EXPECT_EQ(editor->table()->rowCount(), 2);
    // Emptied by hand, the text can no longer be added.
    editor->textView()->clear();
    EXPECT_FALSE(editor->addButton()->isEnabled());

    QTest::mouseClick(editor->saveSetButton(), Qt::LeftButton);
    ASSERT_EQ(Sheet::attachedSheet(editor), editor->saveSheet());
    QTest::keyClicks(editor->saveSheetField(), QStringLiteral("Standard"));
    QTest::mouseClick(editor->saveSheetSaveButton(), Qt::LeftButton);
    EXPECT_EQ(Sheet::attachedSheet(editor), nullptr);
    EXPECT_TRUE(editor->loadSetButton()->isEnabled());

    // The rows below move up after each deletion, so deleting row 0 twice empties a table of two
    // rows.
    for (int i = 0; i < 2; ++i) {
        editor->table()->selectRow(0);
        QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    }
    EXPECT_EQ(editor->table()->rowCount(), 0);
    EXPECT_FALSE(editor->deleteButton()->isEnabled());
    // An empty list cannot be saved as a set, but the set saved before is untouched, so the load
    // sheet can still open.
    EXPECT_FALSE(editor->saveSetButton()->isEnabled());

    QTest::mouseClick(editor->loadSetButton(), Qt::LeftButton);
    ASSERT_EQ(Sheet::attachedSheet(editor), editor->loadSheet());
    ASSERT_EQ(editor->loadTable()->rowCount(), 1);
    EXPECT_EQ(editor->loadTable()->item(0, 0)->text(), QStringLiteral("Standard"));
    QTest::mouseClick(editor->loadSheetLoadButton(), Qt::LeftButton);
    EXPECT_EQ(Sheet::attachedSheet(editor), editor->loadSheet()) << "nothing selected: nothing loaded, the sheet stays";
    editor->loadTable()->selectRow(0);
    QTest::mouseClick(editor->loadSheetLoadButton(), Qt::LeftButton);
    EXPECT_EQ(Sheet::attachedSheet(editor), nullptr);
    // Both agreements come back in the order in which they were saved, though the list was empty
    // just before.
    ASSERT_EQ(editor->table()->rowCount(), 2);
    EXPECT_EQ(editor->table()->item(0, 0)->text(), QStringLiteral("English"));
    EXPECT_EQ(editor->table()->item(1, 0)->text(), QStringLiteral("German"));

    // The sets outlive the application; the list does not.
    controller->saveSettings();
    // A second controller on the same runner stands for the next launch: all it can know is what
    // was stored. It finds the one saved set and an empty list of agreements.
    DiskwrightController restarted(watched);
    ASSERT_TRUE(restarted.start());
    EXPECT_EQ(restarted.agreeSetsDataSource().numberOfRows(), 1);
    EXPECT_EQ(restarted.agreeDataSource().numberOfRows(), 0);

    // Deleting the last set turns the load command off.
    QTest::mouseClick(editor->loadSetButton(), Qt::LeftButton);
    editor->loadTable()->selectRow(0);
    QTest::mouseClick(editor->loadSheetDeleteButton(), Qt::LeftButton);
    // The sheet stays open after the deletion with its own two buttons off, so it has to be ended
    // by hand below.
    EXPECT_FALSE(editor->loadSheetDeleteButton()->isEnabled());
    EXPECT_FALSE(editor->loadSheetLoadButton()->isEnabled());
    EXPECT_FALSE(editor->loadSetButton()->isEnabled());
    Sheet::endSheet(editor->loadSheet());
}

TEST_F(DiskwrightWindowTest, MountImageAsksForAFileAndTheLicencePromptAnswersTheTool)
{
    ToolRunnerFake tools;
    QStringList asked;
    // A text file is no image: it has to be refused before a tool is started. The count at the end
    // of the test shows this, as the only recorded call is the one for licensed.dmg.
    std::optional<QString> chosen = path(QStringLiteral("Documents/notes.txt"));
    // Refers to the local "chosen", so setting that to another path changes what the next Mount
    // command gets.
    window->setFileChooser([&](QWidget*, const QString& title, const QString& prompt, const QString& start, const QString&) {
        asked.append(title + QLatin1Char('|') + prompt + QLatin1Char('|') + start);
        return chosen;
    });
    window->mountImageMenu()->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Mount Image|Mount|") + path(QStringLiteral("Documents"))});
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(window.get()));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Could not mount all images."));
    Sheet::answerAlert(alert, QStringLiteral("OK"));

    // The tool prints the licence on its output, asks its question on its error channel and then
    // keeps running until its input is closed. That keeps the prompt on screen while the test
    // looks at it.
    FakeToolRunner::Answer attach;
    attach.program = QStringLiteral("/fake/diskimage");
    attach.output = {QByteArray("Terms of use.\nSecond line.\n")};
    attach.error = QByteArray("Agree Y/N? ");
    attach.waitsForInputEnd = true;
    tools.runner->script(attach);
    chosen = path(QStringLiteral("Documents/licensed.dmg"));
    // Moved off the place it was first given, so that a window merely placed afresh after the
    // prompt would be noticed.
    window->move(window->pos() + QPoint(37, 23));
    QVERIFY_WAIT();
    const QRect placeBefore = window->geometry();
    // The prompt is made when a licence first waits for it.
    EXPECT_EQ(window->findChild<LicencePromptWindow*>(), nullptr);
    window->mountImageMenu()->trigger();
    // The command returns while the tool is still waiting for its answer, so the prompt can be
    // looked at and clicked from here.
    LicencePromptWindow* prompt = window->findChild<LicencePromptWindow*>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt, window->licencePrompt());
    ASSERT_TRUE(prompt->isVisible());
    // The prompt takes the main window's place, and Mount stays off until this tool has ended.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompt->textView()->isReadOnly());
    EXPECT_TRUE(prompt->textView()->toPlainText().startsWith(QStringLiteral("Terms of use.")));
    EXPECT_FALSE(window->mountImageMenu()->isEnabled());
    screenshot(QStringLiteral("licence-prompt.png"));

    QTest::mouseClick(prompt->agreeButton(), Qt::LeftButton);
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_TRUE(window->isVisible());
    QVERIFY_WAIT();
    EXPECT_EQ(window->geometry(), placeBefore) << "the main window comes back where it was";
    EXPECT_TRUE(window->mountImageMenu()->isEnabled());
    const QList<FakeToolRunner::Call> calls = tools.runner->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].request.arguments, (QStringList{QStringLiteral("attach"), QStringLiteral("-progress"), path(QStringLiteral("Documents/licensed.dmg"))}));
    // Agreeing writes the one line the question asks for and then closes the input, which is what
    // lets the waiting tool finish.
    EXPECT_EQ(calls[0].input, QByteArray("Y\n"));
    EXPECT_TRUE(calls[0].inputClosed);
    EXPECT_EQ(Sheet::attachedSheet(window.get()), nullptr) << "the tool ended well: no alert";
}

// Sizes are typed, read and shown in the user's locale; the tool still gets a C number.
TEST_F(DiskwrightWindowTest, SizesAreTypedAndShownInTheUsersLocale)
{
    // In each locale "typed" is twelve and a half, "small" is a size below the minimum, and
    // "reset" is what the field shows after the refusal: the minimum of 4, with two decimals.
    struct Case { const char* locale; QString typed; QString small; QString reset; };
    const Case cases[] = {
        {"C", QStringLiteral("12.5"), QStringLiteral("3.5"), QStringLiteral("4.00")},
        {"de_DE", QStringLiteral("12,5"), QStringLiteral("3,5"), QStringLiteral("4,00")},
        {"fr_FR", QStringLiteral("12,5"), QStringLiteral("3,5"), QStringLiteral("4,00")},
        {"es_ES", QStringLiteral("12,5"), QStringLiteral("3,5"), QStringLiteral("4,00")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The window already exists when the default changes, so its fields have to ask for the
        // current locale at each use instead of keeping the one they were made with.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Each round looks at calls[0], so the calls of the round before have to go first.
        watched.calls.clear();
        // The names run from Sized1 to Sized4, so no round asks for an image name that an earlier
        // one has used.
        type(window->imageField(), QStringLiteral("Sized%1").arg(++n));
        type(window->volField(), QStringLiteral("Sized"));
        type(window->sizeField(), c.typed);
        EXPECT_EQ(window->sizeField()->text(), c.typed);
        QTest::mouseClick(window->createButton(), Qt::LeftButton);
        // A successful run leaves the after-create alert attached, but that is not a QMessageBox,
        // so the cast gives null for it. A message box here means the size was refused, and its
        // text is put into the failure message.
        auto* refused = qobject_cast<QMessageBox*>(Sheet::attachedSheet(window.get()));
        EXPECT_EQ(refused, nullptr) << (refused ? refused->text().toStdString() : std::string());
        ASSERT_FALSE(watched.calls.isEmpty());
        // The tool gets six decimals and a dot in every locale: "12,5" typed in German is passed
        // on as "12.500000".
        EXPECT_EQ(watched.calls[0].arguments.mid(0, 3), (QStringList{"create", "-megabytes", "12.500000"}));
        while (QDialog* sheet = Sheet::attachedSheet(window.get()))
            Sheet::endSheet(sheet);
        // The image just made leaves the window pending, with its fields and Create off. Giving it
        // up frees them for the size that is too small.
        controller->forceAbort();

        type(window->sizeField(), c.small);
        QTest::mouseClick(window->createButton(), Qt::LeftButton);
        auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(window.get()));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("Volume size is too small."));
        EXPECT_EQ(window->sizeField()->text(), c.reset);
        while (QDialog* sheet = Sheet::attachedSheet(window.get()))
            Sheet::endSheet(sheet);
    }
    // The default locale holds for the whole process, so it is put back for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(DiskwrightWindowTest, WindowPlacesAreKeptRestoredAndKeptOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window never opened keeps no place: it opens over the main window later.
    window->saveWindowPlaces();
    EXPECT_TRUE(UserDefaults::standard().stringForKey(QStringLiteral("NSWindow Frame prefsPOS")).isEmpty());
    EXPECT_FALSE(UserDefaults::standard().stringForKey(QStringLiteral("NSWindow Frame mainwinPOS")).isEmpty());
    PresetEditorWindow* prefs = window->presetEditor();
    AgreementEditorWindow* agreements = window->agreementEditor();
    window->presetsMenu()->trigger();
    controller->agreementEditor().openAgreement();
    ASSERT_TRUE(prefs->isVisible());
    ASSERT_TRUE(agreements->isVisible());
    // The three arrays go together by index: main window, presets, agreements. All the places
    // differ, so a place stored under the wrong name would be noticed.
    const QRect places[] = {QRect(screen.left() + 40, screen.top() + 50, 500, 340), QRect(screen.left() + 120, screen.top() + 90, 380, 260),
                            QRect(screen.left() + 60, screen.top() + 30, 560, 460)};
    QWidget* windows[] = {window.get(), prefs, agreements};
    const char* names[] = {"mainwinPOS", "prefsPOS", "agreePOS"};
    for (int i = 0; i < 3; ++i)
        windows[i]->setGeometry(places[i]);
    window->saveWindowPlaces();
    // A place is stored as "x y width height". On a screen that begins at 0,0 the main window
    // gives "40 50 500 340".
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("NSWindow Frame ") + QString::fromLatin1(names[i])),
                  QStringLiteral("%1 %2 %3 %4").arg(places[i].x()).arg(places[i].y()).arg(places[i].width()).arg(places[i].height()));

    // Hiding an editor keeps its place too.
    prefs->setGeometry(places[1].translated(7, 9));
    prefs->hide();
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("NSWindow Frame prefsPOS")),
              QStringLiteral("%1 %2 380 260").arg(places[1].x() + 7).arg(places[1].y() + 9));

    // A later start puts every window back where it was.
    window.reset();
    window = std::make_unique<DiskwrightWindow>(*controller);
    window->show();
    window->presetsMenu()->trigger();
    controller->agreementEditor().openAgreement();
    EXPECT_EQ(window->geometry(), places[0]);
    EXPECT_EQ(window->presetEditor()->geometry(), places[1].translated(7, 9));
    EXPECT_EQ(window->agreementEditor()->geometry(), places[2]);

    // A place off the screen (another monitor, a smaller screen) comes back inside it.
    window.reset();
    // On a screen of 1920 by 1080 at 0,0 this stores "2819 979 400 300", which is beyond the right
    // edge and also reaches below the bottom, so both directions have to be corrected.
    for (const char* name : names)
        UserDefaults::standard().setObject(QStringLiteral("NSWindow Frame ") + QString::fromLatin1(name),
                                           QStringLiteral("%1 %2 400 300").arg(screen.right() + 900).arg(screen.bottom() - 100));
    window = std::make_unique<DiskwrightWindow>(*controller);
    window->show();
    window->presetsMenu()->trigger();
    controller->agreementEditor().openAgreement();
    // The casts give the list one common type, without which the loop would not compile.
    // contains() holds only if the whole window is on the screen, not just its corner.
    for (QWidget* w : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(window->presetEditor()),
                       static_cast<QWidget*>(window->agreementEditor())})
        EXPECT_TRUE(screen.contains(w->geometry())) << w->metaObject()->className();
}

namespace {

// What an agreements window shows: its pop-up, its text, both tables and which buttons work.
QStringList shownAgreements(AgreementEditorWindow* editor)
{
    QStringList shown{editor->languageButton()->currentText(), editor->textView()->toPlainText()};
    for (QTableWidget* table : {editor->table(), editor->loadTable()}) {
        // A cell reads "row,column:text" with a star if it is selected, for example "1,0:German*".
        // The "--" after each table keeps the rows of one from being taken for those of the other.
        // Each cell has to have an item.
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column)
                shown << QStringLiteral("%1,%2:%3%4").arg(row).arg(column).arg(table->item(row, column)->text(),
                                                                            table->item(row, column)->isSelected() ? "*" : "");
        shown << QStringLiteral("--");
    }
    for (QPushButton* button : {editor->addButton(), editor->deleteButton(), editor->saveSetButton(), editor->loadSetButton(),
                                editor->loadSheetLoadButton(), editor->loadSheetDeleteButton()})
        shown << QString::number(button->isEnabled());
    return shown;
}

} // namespace

// What a preset editor shows: its presets, its fields and its buttons.
QStringList shownPresets(PresetEditorWindow* prefs)
{
    QStringList shown;
    for (int i = 0; i < prefs->prefsSelect()->count(); ++i)
        shown << prefs->prefsSelect()->itemText(i);
    shown << prefs->prefsSelect()->currentText() << prefs->prefsSetting()->text() << prefs->imageDefault()->text()
          << prefs->volDefault()->text() << prefs->sizeDefault()->text() << prefs->prefsFormatButton()->currentText()
          << prefs->addButton()->text() << QString::number(prefs->addButton()->isEnabled())
          << QString::number(prefs->deleteButton()->isEnabled());
    return shown;
}

// The agreements window is made when it is first asked for; it then shows what one made at the
// start and kept up to date shows.
TEST_F(DiskwrightWindowTest, TheAgreementEditorMadeWhenFirstWantedShowsWhatOneMadeAtTheStartShows)
{
    AgreementEditor& engine = controller->agreementEditor();
    // Listens to the same engine from the beginning and serves as the yardstick. It has no parent,
    // so findChild() on the main window does not find it, and as a local variable it goes before
    // TearDown destroys the engine's controller.
    AgreementEditorWindow madeAtStart(engine, nullptr);
    for (const auto& [language, text] : {std::pair{"English", "Be nice."}, std::pair{"German", "Sei nett."}}) {
        engine.selectLanguage(QString::fromUtf8(language));
        engine.textDidChange(QString::fromUtf8(text));
        engine.add();
    }
    engine.editSaveSetName(QStringLiteral("Standard"));
    engine.saveSet();
    // Leaves a selected row, another language and a text not yet added. A window made later gets
    // no notice of these past changes and has to read them from the engine when it is made.
    engine.selectRow(1);
    engine.selectLanguage(QStringLiteral("French"));
    engine.textDidChange(QStringLiteral("Soyez sympa."));
    // Looked up with findChild() because agreementEditor() would make the window and so spoil the
    // check.
    ASSERT_EQ(window->findChild<AgreementEditorWindow*>(), nullptr);

    window->agreementMenu()->trigger();
    AgreementEditorWindow* editor = window->findChild<AgreementEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor, window->agreementEditor());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(shownAgreements(editor), shownAgreements(&madeAtStart));
    EXPECT_EQ(editor->table()->rowCount(), 2);
    EXPECT_EQ(editor->loadTable()->rowCount(), 1);

    // Both follow the editor from now on.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    EXPECT_EQ(editor->table()->rowCount(), 3);
    EXPECT_EQ(shownAgreements(editor), shownAgreements(&madeAtStart));
}

// The preset editor too is made when it is first opened, and shows what one made at the start shows.
TEST_F(DiskwrightWindowTest, ThePresetEditorMadeWhenFirstOpenedShowsWhatOneMadeAtTheStartShows)
{
    // As with the agreements, this one has no parent and follows the controller from the start, to
    // be compared with the window made later.
    PresetEditorWindow madeAtStart(*controller, nullptr);
    // The presets are stored through the controller alone, while the main window has no preset
    // editor yet. The image name also serves as the volume name.
    for (const auto& [name, image, size] : {std::tuple{"CD", "Disc", "650"}, std::tuple{"Zip", "Zip Disk", "100"}}) {
        controller->openPrefs();
        controller->editPrefsSetting(QString::fromUtf8(name));
        controller->editImageDefault(QString::fromUtf8(image));
        controller->editVolDefault(QString::fromUtf8(image));
        controller->editSizeDefault(QString::fromUtf8(size));
        controller->prefsFormatAction(QStringLiteral(".dmg.gz"));
        controller->prefsAdd();
    }
    ASSERT_EQ(window->findChild<PresetEditorWindow*>(), nullptr);

    window->presetsMenu()->trigger();
    auto* prefs = window->findChild<PresetEditorWindow*>();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs, window->presetEditor());
    EXPECT_TRUE(prefs->isVisible());
    EXPECT_EQ(shownPresets(prefs), shownPresets(&madeAtStart));
    // The two presets come after the first entry, which stands for none, so "Zip" is at index 2.
    EXPECT_EQ(prefs->prefsSelect()->count(), 3);

    // Both follow the controller from now on.
    prefs->prefsSelect()->setCurrentIndex(2);
    emit prefs->prefsSelect()->activated(2);
    EXPECT_EQ(prefs->imageDefault()->text(), QStringLiteral("Zip Disk"));
    EXPECT_EQ(prefs->prefsFormatButton()->currentText(), QStringLiteral(".dmg.gz"));
    EXPECT_EQ(shownPresets(prefs), shownPresets(&madeAtStart));
    prefs->close();
}

// An alert the editor raises before its window was ever made shows on that window, made for it.
TEST_F(DiskwrightWindowTest, AnAgreementAlertBeforeTheWindowWasMadeShowsOnIt)
{
    AgreementEditor& engine = controller->agreementEditor();
    // The first pass adds the agreement and the second one is refused as a duplicate, which raises
    // the alert. That is why one row is left at the end.
    for (int i = 0; i < 2; ++i) {
        engine.selectLanguage(QStringLiteral("English"));
        engine.textDidChange(QStringLiteral("Be nice."));
        engine.add();
    }
    // Nothing here opened the editor or asked for it, so if it is found, the alert itself caused
    // it to be made.
    auto* editor = window->findChild<AgreementEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(editor));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Agreement already exists."));
    Sheet::answerAlert(alert, QStringLiteral("OK"));
    EXPECT_EQ(editor->table()->rowCount(), 1);
}

TEST_F(DiskwrightWindowTest, TheAgreementEditorShowsLanguagesAndAlertTitlesWhole)
{
    AgreementEditorWindow* editor = window->agreementEditor();
    controller->agreementEditor().openAgreement();
    QVERIFY_WAIT();
    auto add = [&](const QString& language, const QString& text) {
        editor->languageButton()->setCurrentText(language);
        editor->textView()->setFocus();
        // Pasted: key events carry only ASCII here.
        editor->textView()->insertPlainText(text);
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    };
    add(QStringLiteral("Simplified Chinese"), QStringLiteral("\u8bb8\u53ef\u534f\u8bae"));
    add(QStringLiteral("Brazilian Portuguese"), QStringLiteral("Licen\u00e7a."));
    ASSERT_EQ(editor->table()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QString language = editor->table()->item(row, 0)->text();
        // Compared with the text's width in the table's own font. The column has to be strictly
        // wider, since a cell needs some margin around its text or the name would be cut short.
        EXPECT_GT(editor->table()->columnWidth(0), editor->table()->fontMetrics().horizontalAdvance(language)) << language.toStdString();
    }
    screenshot(QStringLiteral("agreement-languages.png"));

    // A character the language's encoding lacks is named.
    add(QStringLiteral("Japanese"), QStringLiteral("\u898f\u7d04 \u0416 \u00e9"));
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(editor));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("The agreement cannot be added."));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The encoding of Japanese cannot hold the character \u201c\u00e9\u201d (U+00E9)."));
    QVERIFY_WAIT();
    screenshot(QStringLiteral("agreement-alert.png"));
    // The title bar has room for the whole title beside the window manager's buttons.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    EXPECT_GE(alert->width(), QFontMetrics(bold).horizontalAdvance(alert->windowTitle()) + 100);
    Sheet::answerAlert(alert, QStringLiteral("OK"));
}

TEST_F(DiskwrightWindowTest, AFolderWithANameHfsCannotHoldIsNamedInTheWindowAndNothingIsMade)
{
    const QString folder = path(QStringLiteral("Holiday"));
    QDir().mkpath(folder + QStringLiteral("/Day one"));
    // The name has 32 letters and a four-letter ending, 36 bytes in all against the 31 that HFS
    // allows. The file lies one folder down, so the check has to go through subfolders, and the
    // message gives the path from the chosen folder.
    QFile f(folder + QStringLiteral("/Day one/") + QString(32, QLatin1Char('x')) + QStringLiteral(".jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    chosenFolder = folder;
    window->createImageMenu()->trigger();
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(window.get()));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), QStringLiteral("\u201cDay one/%1.jpg\u201d cannot be stored on an HFS volume: the name takes 36 bytes in "
                                                       "Mac OS Roman, and HFS allows 31")
                                            .arg(QString(32, QLatin1Char('x'))));
    // The names are checked before any work begins: no step has run and no folder for volumes
    // exists. The window is not left locked either, so another folder can be tried at once.
    EXPECT_TRUE(watched.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Volumes"))));
    EXPECT_TRUE(window->createButton()->isEnabled());
    EXPECT_TRUE(window->createImageMenu()->isEnabled());
    Sheet::answerAlert(alert, QStringLiteral("OK"));
}

TEST_F(DiskwrightWindowTest, AFailedUnmountShowsTheToolsReasonInTheForceSheet)
{
    type(window->imageField(), QStringLiteral("Full"));
    type(window->volField(), QStringLiteral("Full"));
    type(window->sizeField(), QStringLiteral("4"));
    QTest::mouseClick(window->createButton(), Qt::LeftButton);
    while (QDialog* sheet = Sheet::attachedSheet(window.get()))
        Sheet::endSheet(sheet);
    // Turns Compress on directly instead of waiting for the controller to do it. A click on a
    // disabled button would do nothing, hence the assertion that follows.
    controller->enableButton();
    ASSERT_TRUE(window->compressButton()->isEnabled());

    // Set only now, because creating an image also runs an "eject" step and would itself have
    // failed.
    watched.failing = {QStringLiteral("eject")};
    // The tool's own name in front and the line break at the end are left out of the reason shown;
    // what stands between them is shown word for word.
    watched.failureError = "diskimage: could not write " + path(QStringLiteral("Volumes/Fake")).toUtf8()
        + " back into the image: the files do not fit on the volume\n";
    QTest::mouseClick(window->compressButton(), Qt::LeftButton);
    ASSERT_EQ(Sheet::attachedSheet(window.get()), window->forceSheet());
    // isVisibleTo() asks whether the label would show whenever the sheet does, so the answer does
    // not depend on the sheet being on the screen already.
    EXPECT_TRUE(window->forceReason()->isVisibleTo(window->forceSheet()));
    EXPECT_EQ(window->forceReason()->text(), QStringLiteral("could not write %1 back into the image: the files do not fit on the volume")
                                                 .arg(path(QStringLiteral("Volumes/Fake"))));
    Sheet::endSheet(window->forceSheet());
}
