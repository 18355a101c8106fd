/*
 * Drives the item, tab and skin sheets of the standard skin from opening to the saved file. A test
 * builds a dock, opens a sheet by a scripted drag or a click, works its controls and presses OK or
 * Cancel, then compares the dock's data, its window and its edited mark. Fake pickers give
 * prepared answers and record what they were asked, so an answer must be set before the press that
 * needs it. The font and colour panels are shared, and tests make their choice directly on the
 * panels' dialogs. Several tests save and reopen the dock to show that a change reached the file.
 */
#include "SkinTestSupport.h"

#include "ArchiveWriter.h"
#include "ColorPanel.h"
#include "ColorWell.h"
#include "FilePanel.h"
#include "FontPanel.h"
#include "KLButtonManager.h"
#include "QtPrinters.h"
#include "SoundPicker.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// The item, tab and skin sheets of the standard skin, opened the way a person opens them (an
// item or a tab dropped on "info", a click on "info"), edited through their controls.
class SkinSheetsTest : public SkinFixture
{
public:
    // The fake pickers are expected to start in these folders, and makePicture() needs its folder
    // to exist. The system sound folders are replaced by one that is not created here, so the
    // sounds installed on the machine cannot affect a result.
    SkinSheetsTest()
    {
        for (const char* folder : {"Icons", "Sounds", "Backgrounds"})
            QDir().mkpath(library(folder));
        SoundPicker::setSystemSoundFolders({home + "/NoSystemSounds"});
    }
    // The folder list is a static setting and would otherwise carry over into later tests.
    ~SkinSheetsTest() override { SoundPicker::setSystemSoundFolders({}); }

    QString library(const QString& folder) const { return home + "/Library/KavelDock/" + folder; }

    // Gives null once the sheet has closed, which is how the tests see that OK or Cancel ended it
    // and that a refused OK did not.
    QDialog* sheetOf(KavelDocument* dock) const { return Sheet::attachedSheet(windowOf(dock)); }

    // An item of a tab dragged from the tab's buttons onto "info".
    QDialog* openItemSheet(KavelDocument* dock, const QString& tab, int index)
    {
        clickTab(dock, tab);
        ButtonMatrix* source = matrixOf(dock, tab);
        EXPECT_NE(source, nullptr);
        const KavelItemDataPtr item = viewOf(dock, tab)->getData()->getItemData().at(index);
        // The pasteboard is filled by hand with the archived item, the word "Delete" and the name
        // of the source tab, and then runDrag() plays the drop set up by dropOnInfo(). The drop
        // must change the word to "Don't Delete", because the item is only being edited and has to
        // stay in its tab.
        DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
        pasteboard.declareTypes({"KLDockPboardType", "KLDockInfo", "KLDockTab"}, source);
        pasteboard.setData(ArchiveWriter::archive(ArchiveObjectPtr(item)).value(), "KLDockPboardType");
        pasteboard.setString("Delete", "KLDockInfo");
        pasteboard.setString(tab, "KLDockTab");
        dropOnInfo(dock);
        pasteboard.runDrag(source, QPixmap(8, 8), {}, 15);
        EXPECT_EQ(pasteboard.stringForType("KLDockInfo"), "Don't Delete");
        return sheetOf(dock);
    }

    // A tab dragged onto "info".
    QDialog* openTabSheet(KavelDocument* dock, const QString& label)
    {
        // The drop has to be set up before the mouse moves, because the move is what starts the
        // drag.
        dropOnInfo(dock);
        TabView* tabs = tabViewOf(dock);
        const QPoint start = tabs->tabRect(tabs->indexOfTabViewItem(tabItem(dock, label))).center();
        // Pressing picks the tab and the move of 6 pixels straight down drags it out. The scripted
        // drop runs inside that move, so the sheet is already up when the next line asks for it.
        QTest::mousePress(tabs, Qt::LeftButton, {}, start);
        QTest::mouseMove(tabs, start + QPoint(0, 6));
        return sheetOf(dock);
    }

    QDialog* openSkinSheet(KavelDocument* dock)
    {
        clickTab(dock, "info");
        return sheetOf(dock);
    }

    // Only stores what the next drag will do. The place of "info" is worked out when the drag
    // runs, so tabs laid out anew in between do no harm. The callback keeps a plain pointer to the
    // dock, so it must be set again for a reopened one, as both sheet openers do on each call.
    void dropOnInfo(KavelDocument* dock)
    {
        drags.session->onDrag = [dock](QWidget*, QMimeData* mime) {
            TabView* tabs = tabViewOf(dock);
            const QPoint at = tabs->tabRect(tabs->indexOfTabViewItem(tabItem(dock, "info"))).center();
            return ScriptedDragSession::dropOn(tabs, at, mime, Qt::CopyAction | Qt::MoveAction);
        };
    }

    static void chooseInPopup(QComboBox* popup, const QString& text)
    {
        const int index = popup->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        popup->setCurrentIndex(index);
        // QComboBox sends activated() only for a choice made by a person, not for
        // setCurrentIndex(), so it is sent by hand. This matters most when "Custom" is chosen
        // while already current: the index does not change then, and this signal is the only one.
        emit popup->activated(index);
    }
    // The alert up on a sheet, answered.
    static void answerOnSheet(QDialog* sheet, const QString& message, const QString& button)
    {
        // The alert hangs on the sheet, not on the dock's window, so it is looked up there. A
        // failed ASSERT leaves only this helper; the test itself goes on.
        auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(sheet));
        ASSERT_NE(alert, nullptr) << "no alert on the sheet";
        EXPECT_EQ(alert->informativeText(), message);
        ASSERT_TRUE(Sheet::answerAlert(alert, button));
    }

    // Saves the dock, closes it and opens the file again.
    KavelDocument* saveAndReopen(KavelDocument* dock)
    {
        const QString path = home + "/Sheets.kldock";
        EXPECT_TRUE(dock->saveToFile(path, KavelDocument::kDocumentType));
        // The old document is destroyed before the file is read, so what is checked afterwards can
        // only come from the file. Pointers to the old dock and its sheets are dead from here on,
        // which is why callers assign the result back to their own variable.
        documents.clear();
        flush();
        auto reopened = std::make_unique<KavelDocument>(*host);
        EXPECT_TRUE(reopened->readFromFile(path));
        reopened->makeWindowControllers();
        // Taken before the move, which leaves the unique_ptr empty.
        KavelDocument* again = reopened.get();
        documents.push_back(std::move(reopened));
        flush();
        return again;
    }

    // The size is open because one test asks for 400 points to reach the panel's limit.
    static QFont otherFont(double size)
    {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(size);
        return font;
    }
    // A choice made in the shared font panel.
    static void chooseFont(const QFont& font)
    {
        // The panel must already be up, through a press on the sheet's FontButton. Setting the
        // dialog's current font is the whole choice; no test accepts the font dialog itself.
        ASSERT_TRUE(FontPanel::shared().isVisible());
        FontPanel::shared().dialog()->setCurrentFont(font);
    }

    // One plain colour, saved in the format named by the path's extension. The path is returned so
    // that it can be handed straight to a fake panel.
    QString makePicture(const QString& path, const QColor& color, const QSize& size = QSize(16, 16))
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Reads the item from the dock's data on each call, so a test sees what the dock holds now and
    // not an object kept from before. The tab must exist and have an item.
    KavelItemDataPtr firstItem(KavelDocument* dock, int tab = 0) const
    {
        return dock->getWindowData()->getTabData().at(tab)->getItemData().first();
    }

    // The last... fields record how a picker was asked. Resetting the answer, as done for the
    // sound picker, stands for a person cancelling it.
    FakeFilePanelInstaller files;
    FakeSoundPickerInstaller soundPicker;
};

// Three rounds on one item: Cancel after edits, OK without edits, OK with edits. The edited mark
// is not cleared in between, so the round that really changes something has to come last.
TEST_F(SkinSheetsTest, TheItemSheetChangesTheItemOnlyOnOkAndTheChangeIsSaved)
{
    KavelViewDataPtr apps = tabData("Apps");
    apps->getItemData().append(fileItem(makeFile("letter.txt")));
    KavelDocument* dock = newDock({apps, tabData("Docs")});
    flush();

    QDialog* sheet = openItemSheet(dock, "Apps", 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "KLStandardItemPrefs");
    EXPECT_EQ(control<QLineEdit>(sheet, "LabelField")->text(), "letter");
    EXPECT_EQ(control<QLabel>(sheet, "TypeField")->text(), "File");
    EXPECT_EQ(control<QLabel>(sheet, "PathField")->text(), home + "/letter.txt");
    EXPECT_EQ(control<QComboBox>(sheet, "SoundPopup")->currentText(), "Default");
    // A file can be given another application to open it; for a web link the same button is
    // disabled, as a later test checks.
    EXPECT_TRUE(control<QPushButton>(sheet, "SetAppButton")->isEnabled());
    EXPECT_FALSE(control<QLabel>(sheet, "IconViewer")->pixmap().isNull());

    // Cancel changes nothing.
    control<QLineEdit>(sheet, "LabelField")->setText("Letter to Ann");
    control<QPlainTextEdit>(sheet, "NotesField")->setPlainText("for Ann");
    press(sheet, "Cancel");
    EXPECT_EQ(sheetOf(dock), nullptr);
    EXPECT_EQ(firstItem(dock)->getLabel(), "letter");
    EXPECT_FALSE(dock->isDocumentEdited());

    // OK without touching anything sends nothing.
    sheet = openItemSheet(dock, "Apps", 0);
    press(sheet, "OK");
    EXPECT_FALSE(dock->isDocumentEdited());

    sheet = openItemSheet(dock, "Apps", 0);
    control<QLineEdit>(sheet, "LabelField")->setText("Letter to Ann");
    control<QPlainTextEdit>(sheet, "NotesField")->setPlainText("for Ann");
    press(sheet, "OK");
    EXPECT_EQ(sheetOf(dock), nullptr);
    EXPECT_EQ(firstItem(dock)->getLabel(), "Letter to Ann");
    EXPECT_FALSE(firstItem(dock)->getCustomFont()) << "a notes change leaves the font alone";
    // The button in the dock's window has to show the new label at once, without the dock being
    // reopened.
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), QStringList({"Letter to Ann"}));
    EXPECT_TRUE(dock->isDocumentEdited());

    dock = saveAndReopen(dock);
    EXPECT_EQ(firstItem(dock)->getLabel(), "Letter to Ann");
    EXPECT_EQ(firstItem(dock)->getNotes(), "for Ann");
}

// One item goes through three sheets: the first sets everything, the second tries a cancelled and
// a refused choice and must leave it all as it was, the third resets it.
TEST_F(SkinSheetsTest, TheItemSheetSetsSoundIconFontAndApplicationAndResetsThem)
{
    KavelViewDataPtr apps = tabData("Apps");
    apps->getItemData().append(fileItem(makeFile("letter.txt")));
    KavelDocument* dock = newDock({apps});
    flush();
    QFile tink(library("Sounds") + "/Tink.aiff");
    ASSERT_TRUE(tink.open(QIODevice::WriteOnly));
    // The bytes need not be playable. They are compared with the item's sound after OK, which
    // shows that the item holds the file's contents and not just its name.
    tink.write("FORM-not-really-a-sound");
    tink.close();
    // Twice as wide as high, so the later check would notice an icon stored scaled or squared.
    const QString icon = makePicture(library("Icons") + "/Blue.png", Qt::blue, QSize(40, 20));
    // An application is a folder with this ending, so making the directory is enough.
    QDir().mkpath(home + "/Writer.app");

    QDialog* sheet = openItemSheet(dock, "Apps", 0);
    // Set first, because choosing "Custom" asks the sound picker right away.
    soundPicker.fake->answer = tink.fileName();
    chooseInPopup(control<QComboBox>(sheet, "SoundPopup"), "Custom");
    EXPECT_EQ(soundPicker.fake->lastFolder, library("Sounds"));
    files.fake->answer = icon;
    press(sheet, "SetIconButton");
    EXPECT_EQ(files.fake->lastStartFolder, library("Icons"));
    EXPECT_TRUE(files.fake->lastTypes.contains("icns"));
    locatePanel->answer = home + "/Writer.app";
    press(sheet, "SetAppButton");
    EXPECT_EQ(control<QLineEdit>(sheet, "AppField")->text(), "Writer.app") << "the standard sheet shows the name";
    press(sheet, "FontButton");
    chooseFont(otherFont(15));
    EXPECT_EQ(control<QLineEdit>(sheet, "FontField")->font().family(), "DejaVu Serif");
    press(sheet, "OK");
    EXPECT_FALSE(FontPanel::shared().isVisible()) << "OK puts the font panel away";

    KavelItemDataPtr item = firstItem(dock);
    EXPECT_EQ(item->getSoundChoice(), "Custom");
    EXPECT_EQ(item->getClickSound().name(), "Tink.aiff");
    EXPECT_EQ(item->getClickSound().data(), "FORM-not-really-a-sound");
    EXPECT_TRUE(item->getCustomIcon());
    EXPECT_EQ(item->getIconPicture().size(), QSize(40, 20));
    EXPECT_EQ(item->getLaunchApp(), home + "/Writer.app") << "the path itself is kept";
    EXPECT_TRUE(item->getCustomFont());
    EXPECT_EQ(item->getLabelFont()->family(), "DejaVu Serif");
    EXPECT_TRUE(dock->isDocumentEdited());

    // "Custom" again, the picker cancelled: the sound stays what it was, still "Custom". A file
    // that is not an application is refused.
    sheet = openItemSheet(dock, "Apps", 0);
    EXPECT_EQ(control<QLineEdit>(sheet, "AppField")->text(), "Writer.app");
    soundPicker.fake->answer.reset();
    chooseInPopup(control<QComboBox>(sheet, "SoundPopup"), "Custom");
    EXPECT_EQ(soundPicker.fake->lastCurrent, "Tink.aiff") << "the name only selects among the sounds found";
    // The file exists but is no application, so the refusal is about its kind. The alert has to be
    // answered before the sheet's own OK is pressed.
    locatePanel->answer = home + "/letter.txt";
    press(sheet, "SetAppButton");
    answerOnSheet(sheet, "Please choose an application.", "OK");
    press(sheet, "OK");
    item = firstItem(dock);
    EXPECT_EQ(item->getSoundChoice(), "Custom");
    EXPECT_EQ(item->getClickSound().name(), "Tink.aiff");
    EXPECT_EQ(item->getLaunchApp(), home + "/Writer.app");

    // Reset, confirmed, then OK: every own setting goes, though nothing else was touched.
    sheet = openItemSheet(dock, "Apps", 0);
    // Pressing the button only brings up the question; the reset follows from answering it with
    // OK.
    press(sheet, "ResetButton");
    answerOnSheet(sheet, "Are you sure you wish to reset buttons to the default.  This cannot be undone?", "OK");
    press(sheet, "OK");
    item = firstItem(dock);
    EXPECT_EQ(item->getSoundChoice(), "Default");
    EXPECT_TRUE(item->getClickSound().isNull());
    EXPECT_FALSE(item->getCustomFont());
    EXPECT_FALSE(item->getCustomIcon());
    EXPECT_TRUE(item->getIconPicture().isNull());
    EXPECT_TRUE(item->getLaunchApp().isEmpty());
}

TEST_F(SkinSheetsTest, AWebLinkShowsTheWebLinkImageAgainAfterItsOwnIconIsTakenBack)
{
    KavelDocument* dock = newDock({tabData("Links")});
    flush();
    viewOf(dock, "Links")->addWebLink("http://www.example.org/", "example.org", false);
    files.fake->answer = makePicture(library("Icons") + "/Red.png", Qt::red);
    QDialog* sheet = openItemSheet(dock, "Links", 0);
    EXPECT_FALSE(control<QPushButton>(sheet, "SetAppButton")->isEnabled());
    const QImage webLink = skinOf(dock)->getButtonManager()->getWebLinkImage();
    // Reads the label anew on each call, so the same expression gives the picture before and after
    // each press.
    const auto shown = [&]() { return control<QLabel>(sheet, "IconViewer")->pixmap().toImage(); };
    const QImage atFirst = shown();
    press(sheet, "SetIconButton");
    EXPECT_NE(shown(), atFirst);
    press(sheet, "DefaultIconButton");
    EXPECT_EQ(shown(), atFirst);
    // Against the manager's image only emptiness is compared. The viewer's own first picture is
    // the measure for the rest, so its size in the viewer does not matter.
    EXPECT_EQ(atFirst.isNull(), webLink.isNull());
    press(sheet, "OK");
    EXPECT_FALSE(firstItem(dock)->getCustomIcon());
    // Taking the icon back must leave no picture in the data, not merely show the standard one.
    EXPECT_TRUE(firstItem(dock)->getIconPicture().isNull());
}

TEST_F(SkinSheetsTest, RenamingATabIsRefusedForATakenLabelAndSavedOtherwise)
{
    KavelViewDataPtr apps = tabData("Apps");
    apps->getItemData().append(fileItem(makeFile("letter.txt")));
    KavelDocument* dock = newDock({apps, tabData("Docs")});
    flush();
    QDialog* sheet = openTabSheet(dock, "Apps");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "KLViewPrefs");
    EXPECT_EQ(control<QLineEdit>(sheet, "LabelField")->text(), "Apps");

    // "Docs" is the label of the other tab, so OK must be refused, with the sheet still up and
    // neither the data nor the edited mark touched.
    control<QLineEdit>(sheet, "LabelField")->setText("Docs");
    press(sheet, "OK");
    answerOnSheet(sheet, "That tab label is already in use.", "OK");
    EXPECT_EQ(sheetOf(dock), sheet) << "the sheet stays for another label";
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Docs"}));
    EXPECT_FALSE(dock->isDocumentEdited());

    control<QLineEdit>(sheet, "LabelField")->setText("Work");
    control<QPlainTextEdit>(sheet, "NotesField")->setPlainText("every day");
    press(sheet, "OK");
    EXPECT_EQ(sheetOf(dock), nullptr);
    // The window's labels include "+" and "info", which are no tabs of the data; the data's own
    // labels are compared on the next line. Both have to follow the new name.
    EXPECT_EQ(tabLabels(dock), QStringList({"Work", "Docs", "+", "info"}));
    EXPECT_EQ(dataLabels(dock), QStringList({"Work", "Docs"}));
    EXPECT_TRUE(dock->isDocumentEdited());
    EXPECT_NE(viewOf(dock, "Work"), nullptr) << "the tab is still found by its new label";

    dock = saveAndReopen(dock);
    EXPECT_EQ(dataLabels(dock), QStringList({"Work", "Docs"}));
    EXPECT_EQ(dock->getWindowData()->getTabData().first()->getNotes(), "every day");
    // The items must come through the renaming and the saving together with their tab.
    EXPECT_EQ(itemLabels(dock->getWindowData()->getTabData().first()), QStringList({"letter"}));
}

TEST_F(SkinSheetsTest, ATabColourShowsAtOnceCancelPutsItBackAndOkKeepsAPattern)
{
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Docs")});
    flush();
    QDialog* sheet = openTabSheet(dock, "Apps");
    ASSERT_NE(sheet, nullptr);
    // The tab's own data object, kept for the whole test. The sheet writes the colour into it
    // while still open, so red is seen here before OK and white again after Cancel.
    const KavelViewDataPtr apps = dock->getWindowData()->getTabData().first();
    EXPECT_EQ(control<ColorWell>(sheet, "ColorWell")->color(), QColor(Qt::white));

    press(sheet, "ColorButton");
    ASSERT_TRUE(ColorPanel::shared().isVisible());
    ColorPanel::shared().dialog()->setCurrentColor(Qt::red);
    EXPECT_EQ(apps->getTabColor(), QColor(Qt::red)) << "the colour shows at once";
    EXPECT_EQ(control<ColorWell>(sheet, "ColorWell")->color(), QColor(Qt::red));
    press(sheet, "Cancel");
    EXPECT_FALSE(ColorPanel::shared().isVisible());
    EXPECT_EQ(apps->getTabColor(), QColor(Qt::white));
    // Though the colour was in the data for a while, putting it back must leave the dock unedited.
    EXPECT_FALSE(dock->isDocumentEdited());

    // A pattern: its folder becomes the colour path; a colour chosen alone counts as a change.
    const QString sand = makePicture(library("Backgrounds") + "/Sand.png", QColor(200, 180, 120), QSize(8, 8));
    sheet = openTabSheet(dock, "Apps");
    files.fake->answer = sand;
    press(sheet, "PatternButton");
    EXPECT_EQ(files.fake->lastStartFolder, library("Backgrounds"));
    // The path kept is the folder the picture came from, not the file itself.
    EXPECT_EQ(apps->getColorPath(), library("Backgrounds"));
    EXPECT_EQ(apps->getTabPattern().size(), QSize(8, 8));
    EXPECT_FALSE(control<ColorWell>(sheet, "ColorWell")->pattern().isNull());
    press(sheet, "OK");
    EXPECT_TRUE(dock->isDocumentEdited());

    dock = saveAndReopen(dock);
    // Fetched again, because apps still points to the data of the dock that was closed.
    const KavelViewDataPtr back = dock->getWindowData()->getTabData().first();
    // The picture has one colour throughout, so any pixel would do. Reading one shows that the
    // pattern's contents were saved and not only its size.
    EXPECT_EQ(back->getTabPattern().pixelColor(3, 3), QColor(200, 180, 120));
    EXPECT_EQ(back->getColorPath(), library("Backgrounds"));
}

TEST_F(SkinSheetsTest, ResettingATabsButtonsStaysDoneAfterCancelAndIsSaved)
{
    KavelViewDataPtr apps = tabData("Apps");
    KavelItemDataPtr item = fileItem(makeFile("letter.txt"));
    // The item gets its own font and sound before the dock is made, so they belong to the starting
    // state and do not mark the dock as edited.
    item->setCustomFont(true);
    item->setLabelFont(QFont("DejaVu Serif", 20));
    item->setSoundChoice("None");
    apps->getItemData().append(item);
    KavelDocument* dock = newDock({apps, tabData("Docs")});
    flush();

    QDialog* sheet = openTabSheet(dock, "Apps");
    press(sheet, "OK");
    EXPECT_FALSE(dock->isDocumentEdited()) << "OK without changes posts nothing";

    sheet = openTabSheet(dock, "Apps");
    press(sheet, "ResetButton");
    answerOnSheet(sheet, "Are you sure you wish to reset buttons to the default.  This cannot be undone?", "Cancel");
    EXPECT_TRUE(firstItem(dock)->getCustomFont()) << "Cancel in the question resets nothing";
    press(sheet, "ResetButton");
    answerOnSheet(sheet, "Are you sure you wish to reset buttons to the default.  This cannot be undone?", "OK");
    // A confirmed reset has already changed the items, so the sheet's Cancel does not bring their
    // settings back. The dock must therefore count as edited even though the sheet was cancelled.
    press(sheet, "Cancel");
    EXPECT_FALSE(firstItem(dock)->getCustomFont());
    EXPECT_FALSE(firstItem(dock)->getLabelFont().has_value());
    EXPECT_EQ(firstItem(dock)->getSoundChoice(), "Default");
    EXPECT_TRUE(dock->isDocumentEdited()) << "a reset is kept, so it must be saved";

    dock = saveAndReopen(dock);
    EXPECT_FALSE(firstItem(dock)->getCustomFont());
    EXPECT_EQ(firstItem(dock)->getSoundChoice(), "Default");
}

TEST_F(SkinSheetsTest, TheTabSheetSetsTheButtonsFontAndSound)
{
    KavelDocument* dock = newDock({tabData("Apps")});
    flush();
    QFile chime(library("Sounds") + "/Chime.aiff");
    ASSERT_TRUE(chime.open(QIODevice::WriteOnly));
    chime.write("chime");
    chime.close();
    QDialog* sheet = openTabSheet(dock, "Apps");
    press(sheet, "FontButton");
    chooseFont(otherFont(400));
    // The 400 points chosen are above the panel's limit, and the sheet must receive the limited
    // size.
    EXPECT_EQ(control<QLineEdit>(sheet, "FontField")->font().pointSizeF(), FontPanel::kMaxPointSize)
        << "a font size is kept within bounds";
    soundPicker.fake->answer = chime.fileName();
    chooseInPopup(control<QComboBox>(sheet, "SoundPopup"), "Custom");
    press(sheet, "OK");
    const KavelViewDataPtr apps = dock->getWindowData()->getTabData().first();
    EXPECT_EQ(apps->getDefaultFont()->family(), "DejaVu Serif");
    EXPECT_EQ(apps->getSoundChoice(), "Custom");
    EXPECT_EQ(apps->getDefaultSound().name(), "Chime.aiff");
    EXPECT_TRUE(dock->isDocumentEdited());

    sheet = openTabSheet(dock, "Apps");
    // "None" must also drop the sound stored by the first round, not just change the choice beside
    // it. The same apps object is read both times, so OK is expected to write into it.
    chooseInPopup(control<QComboBox>(sheet, "SoundPopup"), "None");
    press(sheet, "OK");
    EXPECT_EQ(apps->getSoundChoice(), "None");
    EXPECT_TRUE(apps->getDefaultSound().isNull());
}

TEST_F(SkinSheetsTest, TheSkinSheetSetsSpacingAndTemplateForEveryTab)
{
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Docs")});
    flush();
    QDialog* sheet = openSkinSheet(dock);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "KLSkinPrefs");
    EXPECT_EQ(control<QComboBox>(sheet, "SkinPopup")->currentText(), "KLStandard");
    auto* sizes = control<QComboBox>(sheet, "ButtonSizePopup");
    EXPECT_EQ(sizes->currentText(), "Default");
    EXPECT_GE(sizes->findText("Small"), 0);
    // The slider shows one number for both directions: 5 here stands for a spacing of 5 by 5.
    EXPECT_EQ(control<QSlider>(sheet, "SpacingSlider")->value(), 5);

    // Cancel changes nothing; OK without changes posts nothing.
    control<QSlider>(sheet, "SpacingSlider")->setValue(20);
    press(sheet, "Cancel");
    EXPECT_EQ(dock->getWindowData()->getSpacing(), QSizeF(5, 5));
    sheet = openSkinSheet(dock);
    press(sheet, "OK");
    EXPECT_FALSE(dock->isDocumentEdited());

    // A typed spacing is kept within the slider's range.
    sheet = openSkinSheet(dock);
    control<QSpinBox>(sheet, "SpacingField")->setValue(999);
    // The field and the slider follow each other. Typing 999 leaves the slider at its end, 50; the
    // 12 typed next is what OK stores as 12 by 12.
    EXPECT_EQ(control<QSlider>(sheet, "SpacingSlider")->value(), 50);
    control<QSpinBox>(sheet, "SpacingField")->setValue(12);
    // Looked up again, because the earlier pointer belongs to the first sheet, which is closed.
    sizes = control<QComboBox>(sheet, "ButtonSizePopup");
    sizes->setCurrentIndex(sizes->findText("Small"));
    press(sheet, "OK");
    EXPECT_EQ(sheetOf(dock), nullptr);
    EXPECT_EQ(dock->getWindowData()->getSpacing(), QSizeF(12, 12));
    // The skin sheet's values must reach each tab's own data as well as the dock's.
    for (const KavelViewDataPtr& tab : dock->getWindowData()->getTabData()) {
        EXPECT_EQ(tab->getSpacing(), QSizeF(12, 12)) << tab->getLabel().toStdString();
        EXPECT_EQ(tab->getButtonSizeName(), "Small");
    }
    EXPECT_TRUE(dock->isDocumentEdited());
    // Only spacing and size were changed, so the skin must still be the same.
    EXPECT_EQ(dock->getWindowData()->getType(), "KLStandard");

    dock = saveAndReopen(dock);
    EXPECT_EQ(dock->getWindowData()->getSpacing(), QSizeF(12, 12));
    EXPECT_EQ(dock->getWindowData()->getButtonSizeName(), "Small");
}

TEST_F(SkinSheetsTest, ATabFontChosenBeforeCancelStaysAndCounts)
{
    KavelDocument* dock = newDock({tabData("Apps")});
    flush();
    QDialog* sheet = openSkinSheet(dock);
    press(sheet, "FontButton");
    chooseFont(otherFont(16));
    // The chosen font goes into the dock's data at once, before OK. Unlike a tab's colour it is
    // not put back by Cancel, so the tab view keeps it and the dock counts as edited.
    EXPECT_EQ(dock->getWindowData()->getTabViewLabelFont()->family(), "DejaVu Serif");
    press(sheet, "Cancel");
    EXPECT_EQ(dock->getWindowData()->getTabViewLabelFont()->family(), "DejaVu Serif");
    EXPECT_EQ(tabViewOf(dock)->font().family(), "DejaVu Serif");
    EXPECT_TRUE(dock->isDocumentEdited()) << "a font kept in the data must be saved";
}

TEST_F(SkinSheetsTest, ChoosingAnotherSkinRebuildsTheWindowFromTheSameData)
{
    // The standard skin installed once more under another name.
    const QString installed = home + "/Library/KavelDock/SkinsInstalled";
    QDir().mkpath(installed);
    const QString builtIn = host->skins->skinPath("KLStandard");
    ASSERT_FALSE(builtIn.isEmpty());
    // The link's name without its ending is the name the popup offers. The skins have to be loaded
    // again after it is made and before the sheet opens, or "Plain" would not be in the list.
    ASSERT_TRUE(QFile::link(builtIn, installed + "/Plain.klskin"));
    host->skins->loadSkins();

    KavelDocument* dock = newDock({tabData("Apps"), tabData("Docs")});
    flush();
    // A QPointer turns null when its object is deleted. The comparison below then stays meaningful
    // even if the new controller were given the old one's address.
    const QPointer<DocumentWindowController> before = controllerOf(dock);
    const KavelSkinDataPtr data = dock->getWindowData();
    QDialog* sheet = openSkinSheet(dock);
    auto* skins = control<QComboBox>(sheet, "SkinPopup");
    ASSERT_GE(skins->findText("Plain"), 0);
    skins->setCurrentIndex(skins->findText("Plain"));
    press(sheet, "OK");
    flush();
    EXPECT_EQ(data->getType(), "Plain");
    // The very same data object must be kept, with only its type changed; the window is what gets
    // replaced.
    EXPECT_EQ(dock->getWindowData(), data);
    // The old controller must have left the document, so that there is one window and not two.
    ASSERT_EQ(dock->windowControllers().size(), 1);
    EXPECT_NE(controllerOf(dock), before.data());
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Docs", "+", "info"}));
    EXPECT_TRUE(dock->isDocumentEdited());
}

} // namespace
