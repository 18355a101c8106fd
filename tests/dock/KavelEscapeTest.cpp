/*
 * Brings up a controller over two skins made on the spot, sends Escape to the preferences panel
 * and to the skin chooser, and checks that each window goes away with nothing saved, announced or
 * created. The tests activate a window first and send the key to the widget that holds the focus
 * in it, so the press takes the same route as a real one. An observer on the default notification
 * center counts autosave notices in a fixture member, which shows whether a dropped edit was
 * announced after all.
 */
#include "ControllerTestSupport.h"
#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelController.h"
#include "KavelDocument.h"
#include "KavelPrefsController.h"
#include "KavelSkinChooser.h"
#include "NotificationCenter.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using DockTestSupport::makeSkinBundle;

namespace {

// Escape in KavelDock's own windows: it closes them as their Cancel would, taking nothing.
class KavelEscapeTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        makeSkinBundle(plugIns.path() + "/Skins", "KLStandard", "TestSkinController");
        makeSkinBundle(plugIns.path() + "/Skins", "Nocturne", "TestSkinController");
        // The manager is given the folder that contains Skins, not Skins itself.
        controller = std::make_unique<KavelController>(std::make_shared<KLSkinManager>(plugIns.path()));
        controller->createLibraryDirectories();
        NotificationCenter::defaultCenter().addObserver(&observer, "ToggleAutosave", nullptr,
                                                        [this](const Notification&) { ++autosaveNotices; });
    }
    void TearDown() override
    {
        // The callback captures this fixture, so it must be gone before the fixture is.
        NotificationCenter::defaultCenter().removeObserver(&observer);
        controller.reset();
    }

    static void activate(QWidget* window)
    {
        window->activateWindow();
        // A fatal assertion needs a function returning void, and it leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    static void pressEscape(QWidget* window)
    {
        // A focus widget in another window would swallow the key, so the window itself is the
        // fallback.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
    }

    QString home;
    QTemporaryDir plugIns;
    std::unique_ptr<KavelController> controller;
    PanelsInstaller panels;
    KavelPanelsInstaller kavelPanels;
    QObject observer;
    int autosaveNotices = 0;
};

TEST_F(KavelEscapeTest, EscapeClosesThePreferencesAndDropsAnIntervalNotYetEntered)
{
    UserDefaults::standard().setBool("KLAutoSave", true);
    UserDefaults::standard().setFloat("KLSaveTimeCheck", 10);
    KavelPrefsController* prefs = controller->prefsController();
    prefs->loadPreferences();
    prefs->loadAutosave();
    QWidget* panel = prefs->panel();
    activate(panel);

    // Escape with the focus on the panel's buttons.
    prefs->autosaveCheckbox()->setFocus();
    pressEscape(panel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }));

    // Escape while a new interval is typed: the panel closes and the interval stays 10.
    prefs->loadPreferences();
    prefs->loadAutosave();
    activate(panel);
    QLineEdit* field = prefs->timeCheckTextField();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // With the old text selected, the typed 45 replaces the 10 instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "45");
    // Reset after the typing, so only notices caused by Escape and the closing are counted.
    autosaveNotices = 0;
    pressEscape(panel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }));
    // Runs what the closing left queued, so that a late commit of the 45 would show in the checks
    // below.
    QApplication::processEvents();
    EXPECT_EQ(UserDefaults::standard().floatForKey("KLSaveTimeCheck"), 10.0f);
    EXPECT_TRUE(UserDefaults::standard().boolForKey("KLAutoSave"));
    EXPECT_EQ(autosaveNotices, 0);
    EXPECT_EQ(field->text(), "10") << "the field shows the interval in force";
}

TEST_F(KavelEscapeTest, EscapeClosesTheSkinChooserWithoutMakingADock)
{
    controller->newDocument();
    KavelSkinChooser* chooser = controller->skinChooser();
    ASSERT_TRUE(chooser->isVisible());
    activate(chooser);
    chooser->list()->setFocus();
    // A row is selected on purpose: Escape must make no dock even with a choice at hand.
    chooser->list()->setCurrentRow(1);
    pressEscape(chooser);
    // Checked without waiting, so the chooser has to hide while the key is being handled.
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_TRUE(controller->documents().isEmpty());

    // From the description too, and again after it was shown anew.
    controller->newDocument();
    ASSERT_TRUE(chooser->isVisible());
    activate(chooser);
    chooser->findChild<QWidget*>("SkinDescription")->setFocus();
    pressEscape(chooser);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_TRUE(controller->documents().isEmpty());
}

} // namespace
