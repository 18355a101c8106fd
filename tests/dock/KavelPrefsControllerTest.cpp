/*
 * Works the preferences panel of a real KavelController with clicks and keys, then checks what the
 * panel shows, what is stored in UserDefaults, which notices go out and which skin bundles move on
 * disk. The fixture builds the controller over a temporary plug-ins folder and swaps the workspace
 * and the dialogs for fakes that record requests and give preset answers. Tests write the settings
 * first and load a pane afterwards, because the pane takes its values over when it is loaded.
 * Documents and menu items are checked against the same settings.
 */
#include "KavelPrefsController.h"

#include "ControllerTestSupport.h"
#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelController.h"
#include "KavelDocument.h"
#include "NotificationCenter.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using DockTestSupport::installedSkinsFolder;
using DockTestSupport::makeSkinBundle;

namespace {

class KavelPrefsControllerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        // This becomes the built-in skin: the removal test expects it in the table and expects the
        // delete button to stay off for it.
        makeSkinBundle(plugIns.path() + "/Skins", "KLStandard", "TestSkinController");
        controller = std::make_unique<KavelController>(std::make_shared<KLSkinManager>(plugIns.path()));
        controller->createLibraryDirectories();
        prefs = controller->prefsController();
        auto fake = std::make_unique<FakeWorkspace>();
        // The plain pointer is taken before the move below, which hands the fake to Workspace and
        // leaves the local pointer empty.
        workspace = fake.get();
        Workspace::install(std::move(fake));
        // Both observers are registered under the same QObject, so one removeObserver call takes
        // them out together.
        NotificationCenter::defaultCenter().addObserver(&observer, "ToggleAutosave", nullptr,
                                                        [this](const Notification&) { ++autosaveNotices; });
        NotificationCenter::defaultCenter().addObserver(&observer, "ToggleTooltips", nullptr,
                                                        [this](const Notification&) { ++tooltipNotices; });
    }
    void TearDown() override
    {
        // The lambdas capture this fixture and the notification centre is shared, so they must be
        // gone before the fixture is destroyed.
        NotificationCenter::defaultCenter().removeObserver(&observer);
        Workspace::install(nullptr);
        // TearDown runs before the members are destroyed, so the controller goes while the fake
        // panels and the plug-ins folder still exist. Left to the destructor, the panels would go
        // first, being declared later. The prefs pointer dangles from here on.
        controller.reset();
    }

    // Writes the stored settings only; no notice is sent and an open pane does not change until
    // loadAutosave runs.
    void setAutosave(bool on, float minutes)
    {
        UserDefaults::standard().setBool("KLAutoSave", on);
        UserDefaults::standard().setFloat("KLSaveTimeCheck", minutes);
    }

    // Selecting everything first makes the typed text replace the old value, and Return commits
    // it. The field has to be enabled, so callers start with autosave on.
    void type(const QString& text)
    {
        QLineEdit* field = prefs->timeCheckTextField();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // On the box itself: a wide check box takes clicks on its box and label only.
    void clickCheckbox()
    {
        QCheckBox* box = prefs->autosaveCheckbox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    QString library() const { return home + "/Library/KavelDock"; }

    QString home;
    QTemporaryDir plugIns;
    std::unique_ptr<KavelController> controller;
    // Borrowed from the controller and valid only as long as it lives.
    KavelPrefsController* prefs = nullptr;
    FakeWorkspace* workspace = nullptr;
    PanelsInstaller panels;
    KavelPanelsInstaller kavelPanels;
    QObject observer;
    int autosaveNotices = 0;
    int tooltipNotices = 0;
};

TEST_F(KavelPrefsControllerTest, ThePanelOpensOnTheInformationPaneAndSwitchesPanes)
{
    prefs->loadPreferences();
    EXPECT_TRUE(prefs->panel()->isVisible());
    EXPECT_EQ(prefs->currentPane(), prefs->infoView());

    QTest::mouseClick(prefs->panel()->findChild<QAbstractButton*>("AutosaveButton"), Qt::LeftButton);
    EXPECT_EQ(prefs->currentPane(), prefs->autosaveView());
    QTest::mouseClick(prefs->panel()->findChild<QAbstractButton*>("SkinButton"), Qt::LeftButton);
    EXPECT_EQ(prefs->currentPane(), prefs->skinView());

    // isVisibleTo asks whether the button itself is hidden inside the panel, whatever the state of
    // the panel's own window.
    EXPECT_FALSE(prefs->customLabelButton()->isVisibleTo(prefs->panel()));
    prefs->loadCustom(); // no custom pane: nothing changes
    EXPECT_EQ(prefs->currentPane(), prefs->skinView());
    auto* custom = new QLabel("mine");
    prefs->setCustomView(custom, "Mine");
    EXPECT_TRUE(prefs->customLabelButton()->isVisibleTo(prefs->panel()));
    EXPECT_EQ(prefs->customLabelButton()->text(), "Mine");
    QTest::mouseClick(prefs->customLabelButton(), Qt::LeftButton);
    EXPECT_EQ(prefs->currentPane(), custom);

    prefs->getWeb();
    EXPECT_EQ(prefs->currentPane(), prefs->bugView());
}

TEST_F(KavelPrefsControllerTest, TheAutosavePaneShowsTheSettings)
{
    setAutosave(true, 25);
    prefs->loadAutosave();
    EXPECT_TRUE(prefs->autosaveCheckbox()->isChecked());
    EXPECT_EQ(prefs->timeCheckTextField()->text(), "25");
    EXPECT_TRUE(prefs->timeCheckTextField()->isEnabled());
    EXPECT_EQ(prefs->timeCheckSlider()->value(), 25);
    EXPECT_TRUE(prefs->autosaveOn());

    // The stored 25 minutes stay in the settings, yet the pane shows "off" and puts the slider on
    // 121, the position that stands for no autosave.
    setAutosave(false, 25);
    prefs->loadAutosave();
    EXPECT_FALSE(prefs->autosaveCheckbox()->isChecked());
    EXPECT_EQ(prefs->timeCheckTextField()->text(), "off");
    EXPECT_FALSE(prefs->timeCheckTextField()->isEnabled());
    EXPECT_EQ(prefs->timeCheckSlider()->value(), 121);
    EXPECT_FALSE(prefs->timeCheckSlider()->isEnabled());
    EXPECT_FALSE(prefs->autosaveOn());
    // Loading the pane sets the check box, field and slider from code, and none of that may count
    // as a change by the user.
    EXPECT_EQ(autosaveNotices, 0);
}

TEST_F(KavelPrefsControllerTest, TheAutosaveControlsWriteTheSettingsAndAnnounceThem)
{
    // One user action with its starting settings, followed by what the controls show and what is
    // stored afterwards. The action takes the fixture as an argument, so the lambdas need no
    // captures.
    struct Case
    {
        const char* name;
        bool startOn;
        float startMinutes;
        std::function<void(KavelPrefsControllerTest&)> act;
        bool checked;
        QString text;
        int slider;
        bool enabled;
        bool autoSave;
        float minutes;
    };
    // Position 121 turns autosave off and stores 0 minutes, whether it is reached by slider or by
    // typing. Typing 0 is different: autosave stays on with 0 minutes stored, and the slider rests
    // on 1. Switching the check box on gives 10 minutes even when 55 was stored before.
    const Case cases[] = {
        {"slider to the last tick", true, 10, [](auto& t) { QTest::keyClick(t.prefs->timeCheckSlider(), Qt::Key_End); },
         false, "off", 121, false, false, 0},
        {"slider to the first tick", true, 10,
         [](auto& t) { QTest::keyClick(t.prefs->timeCheckSlider(), Qt::Key_Home); }, true, "1", 1, true, true, 1},
        {"slider one up", true, 10, [](auto& t) { QTest::keyClick(t.prefs->timeCheckSlider(), Qt::Key_Right); }, true,
         "11", 11, true, true, 11},
        {"typing 121", true, 10, [](auto& t) { t.type("121"); }, false, "off", 121, false, false, 0},
        {"typing 0", true, 10, [](auto& t) { t.type("0"); }, true, "0", 1, true, true, 0},
        {"typing 45", true, 10, [](auto& t) { t.type("45"); }, true, "45", 45, true, true, 45},
        {"check box on", false, 0,
         [](auto& t) { t.clickCheckbox(); }, true, "10", 10, true, true, 10},
        {"check box on after 55", false, 55,
         [](auto& t) { t.clickCheckbox(); }, true, "10", 10, true, true, 10},
        {"check box off", true, 30,
         [](auto& t) { t.clickCheckbox(); }, false, "off", 121, false,
         false, 0},
    };
    prefs->loadPreferences();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAutosave(c.startOn, c.startMinutes);
        prefs->loadAutosave();
        // Cleared after the pane is loaded, so that only the action itself is counted.
        autosaveNotices = 0;
        c.act(*this);
        EXPECT_EQ(prefs->autosaveCheckbox()->isChecked(), c.checked);
        EXPECT_EQ(prefs->timeCheckTextField()->text(), c.text);
        EXPECT_EQ(prefs->timeCheckSlider()->value(), c.slider);
        EXPECT_EQ(prefs->timeCheckTextField()->isEnabled(), c.enabled);
        EXPECT_EQ(prefs->timeCheckSlider()->isEnabled(), c.enabled);
        EXPECT_EQ(prefs->autosaveOn(), c.autoSave);
        EXPECT_EQ(UserDefaults::standard().boolForKey("KLAutoSave"), c.autoSave);
        EXPECT_EQ(UserDefaults::standard().floatForKey("KLSaveTimeCheck"), c.minutes);
        // The three controls update one another, but one action must still send a single notice; a
        // control that answered another's update would raise the count.
        EXPECT_EQ(autosaveNotices, 1);
    }
}

TEST_F(KavelPrefsControllerTest, DocumentsFollowTheAutosavePane)
{
    // Both settings are written before the document is made, because its timer is expected to run
    // straight away, without a notice.
    setAutosave(true, 10);
    UserDefaults::standard().setBool("KLInstalled", true);
    KavelDocument document(*controller);
    ASSERT_TRUE(document.isAutosaveTimerRunning());
    prefs->loadAutosave();
    // Zero minutes stops the timer although autosave itself stays on. The field stays enabled, so
    // the 3 typed next can start the timer again.
    type("0");
    EXPECT_FALSE(document.isAutosaveTimerRunning());
    type("3");
    EXPECT_TRUE(document.isAutosaveTimerRunning());
    EXPECT_EQ(document.autosaveTimerInterval(), std::chrono::minutes(3));
}

TEST_F(KavelPrefsControllerTest, TheTooltipItemAndItsSettingStayInStep)
{
    QAction* item = controller->tooltipMenuItem();
    UserDefaults::standard().setBool("KLShowTooltips", false);
    item->setText("Show Tooltips");
    for (int flip = 1; flip <= 3; ++flip) {
        SCOPED_TRACE(flip);
        item->trigger();
        // The setting starts as false, so odd flips show tooltips and even flips hide them. The
        // item names what the next click will do: after flip 1 the setting is true and the text is
        // "Hide Tooltips".
        const bool shown = flip % 2 == 1;
        EXPECT_EQ(item->text(), shown ? "Hide Tooltips" : "Show Tooltips");
        EXPECT_EQ(UserDefaults::standard().boolForKey("KLShowTooltips"), shown);
        EXPECT_EQ(tooltipNotices, flip);
    }
}

TEST_F(KavelPrefsControllerTest, SkinsAreRemovedToTheSkinsFolderAndAddedBack)
{
    makeSkinBundle(installedSkinsFolder(), "Carmine", "TestSkinController");
    // Carmine was written after the controller was built, so the skins have to be read again
    // before the table can list it.
    controller->getSkinManager()->loadSkins();
    prefs->loadPreferences();
    prefs->loadSkinManager();
    QListWidget* table = prefs->skinManagementTable();
    ASSERT_EQ(table->count(), 2);
    EXPECT_EQ(table->item(0)->text(), "Carmine");
    EXPECT_FALSE(prefs->skinDeleteButton()->isEnabled());

    table->setCurrentRow(1); // built in
    EXPECT_FALSE(prefs->skinDeleteButton()->isEnabled());
    table->setCurrentRow(0);
    EXPECT_TRUE(prefs->skinDeleteButton()->isEnabled());

    // A refused question leaves the bundle where it is; the exact list comparison also shows that
    // it was asked once.
    kavelPanels.fake->answer = false;
    QTest::mouseClick(prefs->skinDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(kavelPanels.fake->questions, QStringList{"Warning: Are you sure you wish to delete this skin?"});
    EXPECT_TRUE(QFileInfo(installedSkinsFolder() + "/Carmine.klskin").isDir());

    kavelPanels.fake->answer = true;
    QTest::mouseClick(prefs->skinDeleteButton(), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(installedSkinsFolder() + "/Carmine.klskin"));
    // Deleting a skin moves its bundle to the library's Skins folder instead of erasing it, which
    // is what lets the next step add it back.
    EXPECT_TRUE(QFileInfo(library() + "/Skins/Carmine.klskin").isDir());
    EXPECT_EQ(controller->getSkinManager()->availableSkins(), QStringList{"KLStandard"});
    ASSERT_EQ(table->count(), 1);

    kavelPanels.fake->skinBundle = library() + "/Skins/Carmine.klskin";
    QTest::mouseClick(prefs->panel()->findChild<QPushButton*>("AddSkin"), Qt::LeftButton);
    EXPECT_EQ(kavelPanels.fake->lastStartFolder, library() + "/Skins");
    EXPECT_TRUE(QFileInfo(installedSkinsFolder() + "/Carmine.klskin").isDir());
    EXPECT_FALSE(QFileInfo::exists(library() + "/Skins/Carmine.klskin"));
    EXPECT_EQ(table->count(), 2);
    EXPECT_TRUE(panels.fake->alerts.isEmpty());

    // The same name once more: refused with a warning, nothing moves.
    makeSkinBundle(library() + "/Skins", "Carmine", "PlainWindowController");
    // The fake panel still answers with the same path, where a new Carmine bundle now lies.
    QTest::mouseClick(prefs->panel()->findChild<QPushButton*>("AddSkin"), Qt::LeftButton);
    ASSERT_EQ(panels.fake->alerts.size(), 1);
    EXPECT_EQ(panels.fake->alerts.first().title, "Warning!");
    EXPECT_EQ(panels.fake->alerts.first().message, "Selected skin already exists and could not be added.");
    EXPECT_TRUE(QFileInfo(library() + "/Skins/Carmine.klskin").isDir());
}

TEST_F(KavelPrefsControllerTest, TheWebPaneOpensTheMakersPages)
{
    prefs->loadPreferences();
    prefs->loadBugs();
    QTest::mouseClick(prefs->panel()->findChild<QPushButton*>("ReportBug"), Qt::LeftButton);
    QTest::mouseClick(prefs->panel()->findChild<QPushButton*>("DownloadNewVersion"), Qt::LeftButton);
    ASSERT_EQ(workspace->requests.size(), 2);
    EXPECT_EQ(workspace->requests[0].kind, "openURL");
    EXPECT_TRUE(workspace->requests[0].path.endsWith("/ContactUs.html"));
    EXPECT_TRUE(workspace->requests[1].path.endsWith("/KavelDock.html"));
    // This address is turned down with -1 before the fake workspace is told to fail; below, an
    // https address gives -1 on failure and 0 on success.
    EXPECT_EQ(prefs->launchURL("javascript:alert(1)"), -1);
    workspace->succeed = false;
    EXPECT_EQ(prefs->launchURL("https://example.org"), -1);
    workspace->succeed = true;
    EXPECT_EQ(prefs->launchURL("https://example.org"), 0);
}

} // namespace
