#include "AudioService.h"
#include "CVolumeDockling.h"
#include "DistributedNotifications.h"
#include "DockServer.h"
#include "EventLoopTimers.h"
#include "LoudbarSupport.h"
#include "PrivateBus.h"
#include "PropertyList.h"
#include "PulseServer.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "VolumeMath.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QCursor>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using carbon::fourCC;
using carbon::fourCCText;
using namespace LoudbarSupport;

const carbon::FourCC kCreator = fourCC("VLDB");
constexpr uint32_t kMouseDownMask = 0x2;
constexpr uint32_t kScrollWheelMask = 0x400000;

// A private PulseAudio with a null output, an audio service on it, the built Loudbar counted as
// loaded and a tile on the stand-in Dock along the bottom of the screen.
class VolumeDocklingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings notices of other tests would make the dockling read its stored settings again.
        ASSERT_TRUE(usePrivateSessionBus());
        home = TestEnvironment::freshHome();
        ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
        audio = std::make_unique<AudioService>();
        ASSERT_TRUE(audio->isAvailable());
        // Each test begins with a full, unmuted output, so level 256 and "vol6" are what the tile
        // shows unless a test changes something.
        ASSERT_TRUE(audio->setVolume(1.0));
        ASSERT_TRUE(audio->setMuted(false));
        bundle = std::make_unique<TestBundles::Loaded>(builtBundle());
        ASSERT_TRUE(bundle->bundle);
        window = DockServer::instance().createTile();
        // The tile spans x 560 to 688 and y 672 to 800, inside the strip set on the next line,
        // which spans x 200 to 1080 and y 660 to 800.
        DockServer::instance().setTileBounds(window, QRectF(560, 672, 128, 128));
        DockServer::instance().setPlacement(DockServer::Bottom, 2, QRectF(200, 660, 880, 140));
        // A bit already in the mask before the dockling starts; opening the popup must add to it
        // and closing must leave exactly this value.
        DockServer::instance().setBackgroundEventMask(0x10);
    }

    void TearDown() override
    {
        // The dockling goes before its tile and its bundle, as it uses both. Tests that dispose of
        // it themselves leave a null pointer here.
        if (dockling) {
            dockling->Dispose();
            dockling.reset();
        }
        DockServer::instance().destroyTile(window);
        bundle.reset();
    }

    CVolumeDockling& start()
    {
        dockling = std::make_unique<CVolumeDockling>(audio.get());
        // An EXPECT, as a function returning a reference cannot use ASSERT; a failed start still
        // hands back the object.
        const carbon::Status status = dockling->Init(window);
        EXPECT_EQ(status, carbon::kNoErr);
        return *dockling;
    }

    QSlider* slider() const { return dockling->Window()->findChild<QSlider*>("slid_1"); }
    QCheckBox* mute() const { return dockling->Window()->findChild<QCheckBox*>("mute_1"); }
    QString shown() const { return fourCCText(dockling->ShownIcon()); }
    // What the server has, as pactl tells it.
    QByteArray serverVolume() const { return server.pactl({"get-sink-volume", PulseServer::sinkName()}); }
    bool serverMuted() const { return server.pactl({"get-sink-mute", PulseServer::sinkName()}).contains("yes"); }
    QVariantMap globalSettings() const
    {
        // A missing or unreadable file becomes an empty map, so "nothing stored" can be tested
        // with isEmpty() or contains().
        return PropertyList::read(home + "/Library/Preferences/.GlobalPreferences.plist").value_or(QVariant()).toMap();
    }
    static void wheel(QWidget* over, int notches, bool horizontal = false)
    {
        // Qt counts 120 units of angle for one notch of a common wheel.
        const QPoint angle = horizontal ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches);
        const QPointF local(over->rect().center());
        QWheelEvent event(local, over->mapToGlobal(local), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so effects can be checked on the next
        // line.
        QApplication::sendEvent(over, &event);
    }
    // The tile as drawn matches the icon registered under that type.
    bool tileShows(const char* type) const
    {
        const carbon::IconRef icon = carbon::IconRegistry::find(kCreator, carbon::fourCCFromText(QLatin1String(type)));
        const QImage* tile = DockServer::instance().tileSurface(window);
        if (!icon || !tile)
            return false;
        // Both images are brought to one pixel format, and the icon is taken at the tile's size of
        // 128, so equal points can be compared directly.
        const QImage expected = icon->imageFor(128).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = tile->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Drawing may round a little; compare a few points that the looks tell apart.
        for (const QPoint p : {QPoint(64, 64), QPoint(100, 40), QPoint(100, 90), QPoint(30, 64), QPoint(85, 64)})
            if (qAbs(qAlpha(expected.pixel(p)) - qAlpha(drawn.pixel(p))) > 8 || qAbs(qGreen(expected.pixel(p)) - qGreen(drawn.pixel(p))) > 8)
                return false;
        return true;
    }

    QString home;
    PulseServer server;
    std::unique_ptr<AudioService> audio;
    std::unique_ptr<TestBundles::Loaded> bundle;
    // Declared last and so destroyed first, while the audio service it points to and the bundle
    // still exist. In the same way the server outlives the audio service.
    std::unique_ptr<CVolumeDockling> dockling;
    int32_t window = 0;
};

TEST_F(VolumeDocklingTest, StartsHiddenWithTheTileAtTheOutputsLevelAndNoMenu)
{
    // Set before start(), because the first level shown is read from the output when nothing is
    // stored.
    ASSERT_TRUE(audio->setVolume(0.5));
    CVolumeDockling& d = start();
    EXPECT_EQ(d.GetMenu(), nullptr);
    EXPECT_FALSE(d.Window()->isVisible());
    EXPECT_EQ(slider()->maximum(), 256);
    // 0.5 of the 256 steps is 128.
    EXPECT_EQ(slider()->value(), 128);
    EXPECT_EQ(shown(), "vol3");
    EXPECT_TRUE(tileShows("vol3"));
    EXPECT_TRUE(d.AboutBox().Window());
    // Nothing was written to the output at start.
    EXPECT_TRUE(serverVolume().contains("50%"));
    // Starting does not store the level it has read either.
    EXPECT_TRUE(globalSettings().isEmpty());
}

TEST_F(VolumeDocklingTest, TheStoredSoundSettingsAreShownAtStartUntilTheOutputSaysOtherwise)
{
    struct Case
    {
        const char* what;
        QVariant volume;
        QVariant muted;
        // The stored level times 256, fraction dropped: 0.75 gives 192 and 0.2 gives 51. With
        // several channels the second counts, so {7.0, -3.0} is judged by -3.0 and held at 0.
        int slider;
        bool mutedShown;
        const char* icon;
    } cases[] = {
        {"one channel", QVariantList{0.5}, QVariant(), 128, false, "vol3"},
        {"three channels: the second is the level", QVariantList{0.25, 0.75, 0.1}, QVariant(), 192, false, "vol4"},
        {"muted", QVariantList{0.2, 0.2}, true, 51, true, "mute"},
        {"out of range", QVariantList{7.0, -3.0}, false, 0, false, "vol0"},
        {"not numbers: the output's", QVariantList{"loud"}, QVariant(), 256, false, "vol6"},
        {"no settings: the output's", QVariant(), QVariant(), 256, false, "vol6"},
        {"a mute that is no boolean", QVariant(), "yes", 256, false, "vol6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            UserDefaults global(".GlobalPreferences");
            // A default-made QVariant stands for a setting that the case leaves out.
            global.setObject("com.apple.sound.output.volume", c.volume);
            global.setObject("com.apple.sound.output.mute", c.muted);
        }
        CVolumeDockling& d = start();
        // Checked before the event loop runs again, while the stored values still stand; the
        // watcher would replace them with the output's.
        EXPECT_EQ(slider()->value(), c.slider);
        EXPECT_EQ(mute()->isChecked(), c.mutedShown);
        EXPECT_EQ(slider()->isEnabled(), !c.mutedShown);
        EXPECT_EQ(shown(), c.icon);
        // The dockling remembers the stored values as the last ones seen, so the watcher notices
        // that the output differs.
        EXPECT_EQ(d.Registry().LastVolume(), uint32_t(c.slider));
        EXPECT_EQ(d.Registry().LastMute(), c.mutedShown);
        // Then the watcher compares with the output (full, not muted) and the tile follows it.
        QTRY_COMPARE(shown(), QString("vol6"));
        EXPECT_EQ(slider()->value(), 256);
        EXPECT_FALSE(mute()->isChecked());
        // Disposed of by hand so that the next case starts a new dockling on the same tile.
        d.Dispose();
        dockling.reset();
    }
}

TEST_F(VolumeDocklingTest, ThePopupSetsVolumeAndMuteOnTheOutputAndInTheSettings)
{
    CVolumeDockling& d = start();
    d.Toggle();
    ASSERT_TRUE(d.Window()->isVisible());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* serverSays;
        // The level expected in the settings, stored as a fraction of 256: a drag to 64 is stored
        // as 0.25 and reported by pactl as 25%.
        int level;
    } steps[] = {
        {"Home", [&] { QTest::keyClick(slider(), Qt::Key_Home); }, "0%", 0},
        {"drag to 128", [&] { slider()->setValue(128); }, "50%", 128},
        {"End", [&] { QTest::keyClick(slider(), Qt::Key_End); }, "100%", 256},
        {"drag to 64", [&] { slider()->setValue(64); }, "25%", 64},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The output and the settings are both written during the action itself, so neither needs
        // a wait.
        step.act();
        EXPECT_TRUE(serverVolume().contains(step.serverSays)) << serverVolume().toStdString();
        const QVariantList stored = globalSettings().value("com.apple.sound.output.volume").toList();
        // The level is stored as two channels, both with the same value.
        ASSERT_EQ(stored.size(), 2);
        EXPECT_DOUBLE_EQ(stored.at(0).toDouble(), step.level / 256.0);
        EXPECT_DOUBLE_EQ(stored.at(1).toDouble(), step.level / 256.0);
        EXPECT_NE(d.CloseTimer(), 0u) << "every change restarts the close timer";
    }
    QTRY_COMPARE(shown(), QString("vol2"));

    QTest::mouseClick(mute(), Qt::LeftButton);
    EXPECT_TRUE(serverMuted());
    // The slider is locked while muted, so the level survives and the tile returns to "vol2" after
    // unmuting.
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_EQ(globalSettings().value("com.apple.sound.output.mute"), QVariant(true));
    QTRY_COMPARE(shown(), QString("mute"));
    EXPECT_TRUE(tileShows("mute"));

    QTest::mouseClick(mute(), Qt::LeftButton);
    EXPECT_FALSE(serverMuted());
    EXPECT_TRUE(slider()->isEnabled());
    EXPECT_EQ(globalSettings().value("com.apple.sound.output.mute"), QVariant(false));
    QTRY_COMPARE(shown(), QString("vol2"));
}

TEST_F(VolumeDocklingTest, TheWheelTurnsTheVolumeWhileThePopupIsOpenAndSavesOncePerBurst)
{
    // 100/256 is 39.06%, which pactl shows as 39%.
    ASSERT_TRUE(audio->setVolume(100 / 256.0));
    CVolumeDockling& d = start();
    QWidget* popup = d.Window();

    // Hidden: the wheel changes nothing.
    wheel(popup, 1);
    EXPECT_TRUE(serverVolume().contains("39%"));
    // 0 means that no timer is set: the ignored step has not even started a save.
    EXPECT_EQ(d.WheelTimer(), 0u);

    d.Toggle();
    // One notch is worth 36 levels, on either axis: 100 + 2 × 36 = 172, then 172 - 36 = 136, then
    // 136 + 36 = 172.
    struct Step
    {
        int notches;
        bool horizontal;
        int level;
    } steps[] = {{2, false, 172}, {-1, true, 136}, {1, false, 172}};
    for (const Step& step : steps) {
        wheel(slider(), step.notches, step.horizontal);
        EXPECT_EQ(slider()->value(), step.level);
        // The output follows each step at once; just the saving is put off.
        EXPECT_EQ(VolumeMath::levelForVolume(audio->volume()), uint32_t(step.level));
    }
    // Nothing saved yet: the burst is written once, half a second after its last step.
    EXPECT_FALSE(globalSettings().contains("com.apple.sound.output.volume"));
    EXPECT_NE(d.WheelTimer(), 0u);
    // The timer reference returns to 0 once the save has run, so this wait ends when the settings
    // are written.
    QTRY_COMPARE(d.WheelTimer(), 0u);
    const QVariantList stored = globalSettings().value("com.apple.sound.output.volume").toList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored.at(1).toDouble(), 172 / 256.0);

    // Muted, the wheel does nothing.
    QTest::mouseClick(mute(), Qt::LeftButton);
    wheel(popup, 3);
    EXPECT_EQ(slider()->value(), 172);
    // No timer either, so a muted wheel causes no write.
    EXPECT_EQ(d.WheelTimer(), 0u);
}

TEST_F(VolumeDocklingTest, TheWheelStopsAtTheEndsOfTheScale)
{
    struct Case
    {
        // With 36 levels to a notch, 250 + 36 = 286 is held at 256, and 20 - 36 = -16 is held at
        // 0.
        int start, notches, level;
    } cases[] = {{250, 1, 256}, {20, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(audio->setVolume(c.start / 256.0));
        CVolumeDockling& d = start();
        d.Toggle();
        wheel(slider(), c.notches);
        EXPECT_EQ(VolumeMath::levelForVolume(audio->volume()), uint32_t(c.level));
        d.Dispose();
        dockling.reset();
    }
}

TEST_F(VolumeDocklingTest, AChangeMadeWithPactlReachesTheTileWithinASecond)
{
    CVolumeDockling& d = start();
    QTRY_COMPARE(shown(), QString("vol6"));
    struct Change
    {
        QStringList command;
        const char* icon;
        // The fraction of a level is dropped: 30% of 256 is 76.8 and shows as 76, and 99.7% is
        // 255.2 and shows as 255.
        int slider;
    } changes[] = {
        {{"set-sink-volume", "@DEFAULT_SINK@", "30%"}, "vol2", 76},
        {{"set-sink-mute", "@DEFAULT_SINK@", "1"}, "mute", 76},
        {{"set-sink-volume", "@DEFAULT_SINK@", "0"}, "mute", 0},
        {{"set-sink-mute", "@DEFAULT_SINK@", "0"}, "vol0", 0},
        {{"set-sink-volume", "@DEFAULT_SINK@", "99.7%"}, "vol6", 255},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.command.join(' ').toStdString());
        int status = -1;
        server.pactl(change.command, &status);
        ASSERT_EQ(status, 0);
        // Mute outranks the level: the volume set to 0 while muted moves the slider but keeps the
        // "mute" icon, and "vol0" appears after unmuting.
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QString(change.icon), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(slider()->value(), change.slider, 1000);
    }
    EXPECT_FALSE(slider()->isEnabled() && mute()->isChecked());
    (void)d;
}

TEST_F(VolumeDocklingTest, TheTileShowsMutedWhileTheServerIsAwayAndFollowsItWhenBack)
{
    ASSERT_TRUE(audio->setVolume(0.5));
    CVolumeDockling& d = start();
    QTRY_COMPARE(shown(), QString("vol3"));
    d.Toggle();

    server.stop();
    // A lost server looks the same on the tile as a muted output.
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QString("mute"), 5000);
    // Changes meanwhile go nowhere and break nothing.
    slider()->setValue(30);
    wheel(slider(), 1);

    ASSERT_TRUE(server.restart()) << server.failure().toStdString();
    // The restarted output is at full volume, and the tile and the popup say so.
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QString("vol6"), 10000);
    QTRY_COMPARE(slider()->value(), 256);
    // The close timer may have shut the popup during the waits, so one toggle can open or close
    // it. The second toggle, made only if it ended up hidden, leaves it open either way.
    d.Toggle();
    if (!d.Window()->isVisible())
        d.Toggle();
    // The slider stood at 256, so this is a real change; setValue() with the same value would
    // signal nothing.
    slider()->setValue(128);
    EXPECT_TRUE(serverVolume().contains("50%"));
    int status = -1;
    server.pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"}, &status);
    QTRY_COMPARE(shown(), QString("mute"));
    EXPECT_TRUE(mute()->isChecked());
}

TEST_F(VolumeDocklingTest, ThePopupOpensBesideTheTileOnEachEdgeAndClosesAsItShould)
{
    CVolumeDockling& d = start();
    QWidget* popup = d.Window();
    struct Case
    {
        int32_t orientation;
        // Each strip touches one edge of a 1280 by 800 area: 660 + 140 = 800 at the bottom and
        // 1140 + 140 = 1280 at the right.
        QRectF dock;
        QPoint mouse;
    } cases[] = {
        {DockServer::Bottom, QRectF(200, 660, 880, 140), QPoint(620, 730)},
        {DockServer::Left, QRectF(0, 100, 140, 600), QPoint(70, 400)},
        {DockServer::Right, QRectF(1140, 100, 140, 600), QPoint(1210, 300)},
        {DockServer::Top, QRectF(200, 0, 880, 140), QPoint(620, 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        DockServer::instance().setPlacement(c.orientation, 2, c.dock);
        QCursor::setPos(c.mouse);
        // Read back instead of assumed, so that the expected origin uses the same position the
        // popup sees.
        const QPoint mouse = QCursor::pos();
        d.Toggle();
        ASSERT_TRUE(popup->isVisible());
        const QSize size = popup->frameGeometry().size();
        EXPECT_EQ(popup->pos(), VolumeMath::popupOrigin(c.orientation, c.dock, size, mouse));
        // Flush with the Dock's outer edge.
        const QRect frame = popup->frameGeometry();
        switch (c.orientation) {
        // QRect's bottom() and right() name the last pixel inside, one less than the edge that
        // QRectF gives: a frame ending at row 799 is flush with a Dock ending at 800.
        case DockServer::Bottom: EXPECT_EQ(frame.bottom() + 1, int(c.dock.bottom())); break;
        case DockServer::Top: EXPECT_EQ(frame.top(), int(c.dock.top())); break;
        case DockServer::Left: EXPECT_EQ(frame.left(), int(c.dock.left())); break;
        case DockServer::Right: EXPECT_EQ(frame.right() + 1, int(c.dock.right())); break;
        }
        // The open popup adds its two bits to the earlier one: 0x10 | 0x2 | 0x400000 = 0x400012.
        EXPECT_EQ(DockServer::instance().backgroundEventMask(), 0x10u | kMouseDownMask | kScrollWheelMask);
        d.Toggle();
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(DockServer::instance().backgroundEventMask(), 0x10u);
    }

    // A click inside leaves it open; a click in another window of ours closes it.
    DockServer::instance().setPlacement(DockServer::Bottom, 2, QRectF(200, 660, 880, 140));
    QWidget elsewhere;
    elsewhere.setGeometry(20, 20, 100, 100);
    elsewhere.show();
    d.Toggle();
    // The point near the corner lies in the popup itself, so the click tests the window and not
    // one of its controls.
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(popup->isVisible());
    QTest::mouseClick(&elsewhere, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(DockServer::instance().backgroundEventMask(), 0x10u);

    // The close timer: pressing the slider holds it off, an old timer does nothing, the current one closes.
    slider()->setValue(0);
    d.Toggle();
    // Opening the popup sets the first close timer; its reference is kept to be used later as an
    // outdated one.
    const carbon::EventLoopTimerRef first = d.CloseTimer();
    ASSERT_NE(first, 0u);
    // On the handle, at the slider's left end: no value change.
    const QPoint handle(3, slider()->height() / 2);
    QTest::mousePress(slider(), Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseRelease(slider(), Qt::LeftButton, Qt::NoModifier, handle);
    EXPECT_EQ(slider()->value(), 0);
    // The press removed the timer, and the release set no new one because the value did not
    // change.
    EXPECT_EQ(d.CloseTimer(), 0u);
    EXPECT_FALSE(carbon::EventLoopTimers::isInstalled(first));
    // Moving from 0 to 10 is a change, so a new timer with a new reference is set.
    slider()->setValue(10);
    const carbon::EventLoopTimerRef second = d.CloseTimer();
    ASSERT_NE(second, 0u);
    // The callback is called by hand with the old reference. It has to match the current one
    // before the popup closes, otherwise a late timer would shut a popup still in use.
    CVolumeDockling::sCloseTimer(first, &d);
    EXPECT_TRUE(popup->isVisible());
    CVolumeDockling::sCloseTimer(second, &d);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(d.CloseTimer(), 0u);
}

TEST_F(VolumeDocklingTest, TheInfoAndSkinButtonsCloseThePopupAndOpenTheirWindows)
{
    CVolumeDockling& d = start();
    d.Toggle();
    QTest::mouseClick(d.Window()->findChild<QToolButton*>("info_1"), Qt::LeftButton);
    EXPECT_FALSE(d.Window()->isVisible());
    EXPECT_TRUE(d.AboutBox().Window()->isVisible());
    // The info button closed the popup, so this toggle opens it again for the second button.
    d.Toggle();
    QTest::mouseClick(d.Window()->findChild<QToolButton*>("skin_1"), Qt::LeftButton);
    EXPECT_FALSE(d.Window()->isVisible());
    ASSERT_TRUE(d.Skins().Window()->isVisible());
    EXPECT_EQ(d.Skins().ListElements().size(), 3u) << "the built-in skin and the two shipped beside the bundle";
}

TEST_F(VolumeDocklingTest, ACustomSkinDrawsTheTileWithItsOwnIcons)
{
    // Stored before start(), since the chosen skin is read while the dockling initialises.
    UserDefaults("com.vintrel.dockling.volume").setObject("Skin", "Dial");
    ASSERT_TRUE(audio->setVolume(0.5));
    CVolumeDockling& d = start();
    ASSERT_TRUE(d.Skins().isCustomSkinSelected());
    // A custom skin's icons are registered under their own types, "svl3" and "smte", next to the
    // built-in "vol3" and "mute".
    QTRY_COMPARE(shown(), QString("svl3"));
    EXPECT_TRUE(tileShows("svl3"));
    ASSERT_TRUE(audio->setMuted(true));
    QTRY_COMPARE(shown(), QString("smte"));

    // Back to the built-in skin through the chooser: the tile is drawn again at once.
    d.Skins().SelectSkin();
    // In the chooser's window "skin_1" is the list; the popup has a button of the same name, so
    // the search must begin at the right window.
    auto* list = d.Skins().Window()->findChild<QListWidget*>("skin_1");
    list->setCurrentItem(list->findItems("Default Skin", Qt::MatchExactly).first());
    QTest::mouseClick(d.Skins().Window()->findChild<QPushButton*>("okbt_1"), Qt::LeftButton);
    // The output is still muted from above, so the built-in icon to expect is "mute" and not
    // "vol3".
    QTRY_COMPARE(shown(), QString("mute"));
    // Choosing the built-in skin removes the stored name instead of storing one for it.
    EXPECT_FALSE(UserDefaults("com.vintrel.dockling.volume").objectForKey("Skin").isValid());
}

TEST_F(VolumeDocklingTest, AStartThatFailsSaysSoAndLeavesNothingBehind)
{
    struct Case
    {
        const char* what;
        // Applied to a copy before it is opened, so the built bundle stays whole for the other
        // tests.
        std::function<void(const QString& bundle)> damage;
        carbon::Status status;
    } cases[] = {
        {"no popup window", [](const QString& b) { QFile::remove(b + "/Contents/Resources/MainWindow.ui"); }, carbon::kFileNotFoundErr},
        {"no slider",
         [](const QString& b) {
             const QString path = b + "/Contents/Resources/MainWindow.ui";
             QByteArray ui = TestEnvironment::readFile(path);
             // The renamed slider leaves the window file readable, so loading succeeds and the
             // start fails one step later, when the control is looked up.
             writeFile(path, ui.replace("slid_1", "slid_2"));
         },
         carbon::kControlNotFoundErr},
        {"no mute icon", [](const QString& b) { QFile::remove(b + "/Contents/Resources/mute.icns"); }, carbon::kFileNotFoundErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's bundle is unloaded first, so the damaged copy does not stand beside a
        // whole one with the same identifier.
        bundle.reset();
        const QString copy = bundleCopy();
        c.damage(copy);
        bundle = std::make_unique<TestBundles::Loaded>(copy);
        // A count to compare with, as timers that do not belong to this dockling may already be
        // installed.
        const int timers = carbon::EventLoopTimers::installedCount();
        testing::internal::CaptureStdout();
        // Made here and not through start(), which expects success.
        auto d = std::make_unique<CVolumeDockling>(audio.get());
        const carbon::Status status = d->Init(window);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, "Loudbar failed to initialize with error " + std::to_string(c.status) + "\n");
        // Dispose() has to cope with a start that stopped halfway. The checks after it look for
        // leftover icons, notice observers, timers and mask bits.
        d->Dispose();
        EXPECT_EQ(carbon::IconRegistry::find(kCreator, fourCC("vol0")), nullptr);
        EXPECT_EQ(carbon::DistributedNotifications::center().observationCount(d.get()), 0);
        EXPECT_EQ(carbon::EventLoopTimers::installedCount(), timers);
        EXPECT_EQ(DockServer::instance().backgroundEventMask(), 0x10u);
    }
}

} // namespace
