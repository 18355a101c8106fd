/*
 * Checks what the controller does around its image work: what it stores and restores between
 * starts, how a pending image holds back quitting and closing, and how the preset editor's buttons
 * follow its fields. The tests call the controller's actions directly and read its state back.
 * Each one calls start() itself, after any change of the settings domain. A later start is played
 * by making a second controller, which has the stored settings to go by.
 */
#include "EngineFixture.h"

#include "UserDefaults.h"

#include <QCoreApplication>

namespace {

// Builds on the plain fixture rather than the started one, so that a test can choose the settings
// domain before start() reads it.
class Shell : public EngineTest
{
};

} // namespace

TEST_F(Shell, FirstStartThenLaterStartsRestoreSettingsAndPresets)
{
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.DiskwrightTest"));
    UserDefaults& defaults = UserDefaults::standard();
    ASSERT_TRUE(controller->start());
    EXPECT_EQ(controller->saveDir(), path(QStringLiteral("Documents")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("firstrun")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showAlert")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("defaultDir")), path(QStringLiteral("Documents")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("version")), QStringLiteral("105"));

    // Both values differ from those the first start wrote, so the second start cannot pass by
    // falling back on defaults.
    controller->chooseLocation(path(QStringLiteral("tmp")));
    controller->noAlert(true);
    // Added in reverse alphabetical order, so a list that was sorted on the way would show up in
    // the comparisons below.
    for (const char* name : {"Zeta", "Alpha"}) {
        controller->openPrefs();
        controller->editImageDefault(QStringLiteral("Img"));
        controller->editVolDefault(QStringLiteral("Vol"));
        controller->editSizeDefault(QStringLiteral("12.5"));
        controller->prefsFormatAction(QStringLiteral(".dmg.gz"));
        controller->editPrefsSetting(QString::fromLatin1(name));
        controller->prefsAdd();
    }
    EXPECT_TRUE(controller->shouldTerminate());
    const QVariantList stored = defaults.arrayForKey(QStringLiteral("defaultsSettings"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toStringList(), (QStringList{"Zeta", "Alpha"}));

    makeController();
    ASSERT_TRUE(controller->start());
    EXPECT_EQ(controller->saveDir(), path(QStringLiteral("tmp")));
    EXPECT_FALSE(controller->showAlert());
    EXPECT_EQ(controller->presetNames(), (QStringList{"Zeta", "Alpha"}));
    // Entry 0 stands for no preset, so 1 is Zeta and 2 is Alpha, in the order they were added.
    controller->mainSelectAction(2);
    EXPECT_EQ(controller->imageField(), QStringLiteral("Img"));
    EXPECT_EQ(controller->volField(), QStringLiteral("Vol"));
    // The size was typed as 12.5 and comes back with two decimals.
    EXPECT_EQ(controller->sizeField(), QStringLiteral("12.50"));
    EXPECT_EQ(controller->formatTitle(), QStringLiteral(".dmg.gz"));
    // Editing any field leaves the preset.
    controller->editSizeField(QStringLiteral("13"));
    EXPECT_EQ(controller->mainSelect(), 0);
    UserDefaults::setApplicationDomain(QString());
}

TEST_F(Shell, APendingImageGuardsQuitCloseAndTheFolderMenu)
{
    ASSERT_TRUE(controller->start());
    fill(QStringLiteral("Disk"), QStringLiteral("Vol"), QStringLiteral("8"), QStringLiteral(".dmg"));
    EXPECT_TRUE(controller->folderMenuEnabled());
    controller->createAndMount();
    ASSERT_TRUE(controller->edited());
    EXPECT_FALSE(controller->folderMenuEnabled());
    EXPECT_FALSE(controller->shouldTerminate());
    EXPECT_FALSE(controller->windowShouldClose());
    // One sheet for the refused quit and one for the refused close.
    EXPECT_EQ(pendingSheets, 2);
    bool quit = false;
    QObject::connect(controller.get(), &DiskwrightController::quitRequested, [&] { quit = true; });
    // Quitting from the sheet gives up the pending state and asks for the quit by signal, which
    // the test catches in a flag.
    controller->pendingQuit();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(controller->edited());
}

TEST_F(Shell, ThePresetEditorButtonsFollowTheFields)
{
    ASSERT_TRUE(controller->start());
    controller->openPrefs();
    controller->editImageDefault(QStringLiteral("Img"));
    controller->editVolDefault(QStringLiteral("Vol"));
    controller->editSizeDefault(QStringLiteral("10"));
    controller->editPrefsSetting(QStringLiteral("Ten"));
    controller->prefsAdd();
    EXPECT_EQ(controller->presetNames(), QStringList{"Ten"});
    EXPECT_EQ(controller->prefsSelect(), 1);

    // One action on the editor and the button states expected after it. The steps run in order on
    // the same editor, so each starts from what the one before left.
    struct Step { const char* name; std::function<void()> act; bool add; bool del; const char* addTitle; };
    // Add is off while the fields equal the selected preset. Sizes are compared as numbers: after
    // 11 turns the title to "Replace", "10.00" counts as the stored 10 again. A name that is not
    // stored leaves the preset, so Delete goes off and the title returns to "Add" although the
    // other fields are unchanged.
    const Step steps_[] = {
        {"a preset as stored", [&] { controller->prefsSelectAction(1); }, false, true, "Add"},
        {"size edited", [&] { controller->editSizeDefault(QStringLiteral("11")); }, true, true, "Replace"},
        {"back to the stored size", [&] { controller->editSizeDefault(QStringLiteral("10.00")); }, false, true, "Add"},
        {"format changed", [&] { controller->prefsFormatAction(QStringLiteral(".dmg")); }, true, true, "Replace"},
        {"a new name", [&] { controller->editPrefsSetting(QStringLiteral("Eleven")); }, true, false, "Add"},
        {"no preset", [&] { controller->prefsSelectAction(0); }, true, false, "Add"},
    };
    for (const Step& s : steps_) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(controller->prefsAddEnabled(), s.add);
        EXPECT_EQ(controller->prefsDeleteEnabled(), s.del);
        EXPECT_EQ(controller->prefsAddTitle(), QString::fromLatin1(s.addTitle));
    }

    // Stored again under the same name: replaced, listed once.
    controller->prefsSelectAction(1);
    controller->editSizeDefault(QStringLiteral("20"));
    controller->prefsAdd();
    EXPECT_EQ(controller->presetNames(), QStringList{"Ten"});
    // The size is the third value of a stored preset.
    EXPECT_DOUBLE_EQ(controller->presets().value(QStringLiteral("Ten")).toList().value(2).toDouble(), 20.0);

    // Refusals.
    alerts.clear();
    controller->openPrefs();
    controller->editPrefsSetting(QStringLiteral("Small"));
    // Only the name has been typed since the window was opened again, which is not enough.
    controller->prefsAdd();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Please fill in all fields."));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Please check that you have filled in all four fields."));
    controller->editImageDefault(QStringLiteral("I"));
    controller->editVolDefault(QStringLiteral("V"));
    controller->editSizeDefault(QStringLiteral("2"));
    controller->prefsAdd();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].title, QStringLiteral("Volume size is too small."));
    // A size of 2 is refused and the field is raised to 4.00, but the preset is not added with the
    // raised size: that would take another press.
    EXPECT_EQ(controller->sizeDefault(), QStringLiteral("4.00"));
    EXPECT_EQ(controller->presetNames(), QStringList{"Ten"});

    controller->prefsSelectAction(1);
    // Deleting also returns the selection to no preset and empties the name field.
    controller->prefsDelete();
    EXPECT_TRUE(controller->presetNames().isEmpty());
    EXPECT_EQ(controller->prefsSelect(), 0);
    EXPECT_TRUE(controller->prefsSetting().isEmpty());
}
