/*
 * Loads a copy of the built Discdeck bundle into the test process and drives it as a dock would:
 * init with a tile, menu, menu commands, terminate, unload. Effects are read from outside the
 * bundle: in the sink inputs that PulseAudio lists, the widgets of the shared QApplication and the
 * property lists under a fresh home. The fixture writes the lookup settings and the volume roots
 * before a test loads the bundle. Playback and volume changes go through the sound server, so they
 * are awaited with timeouts.
 */
#include "AudioCDFixtures.h"
#include "AudioService.h"
#include "DockServer.h"
#include "LoadedDockling.h"
#include "PropertyList.h"
#include "PulseServer.h"
#include "TestEnvironment.h"
#include "TestSounds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The window belongs to the loaded bundle, so it is found by object name among the application's
// windows; null when none has that name.
QWidget* topLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name)
            return widget;
    return nullptr;
}

// The built bundle, copied so that its settings file can say where lookups go: nowhere.
class DiscdeckBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pulse.isRunning()) << pulse.failure().toStdString();
        home = TestEnvironment::freshHome();
        bundle = dir.path() + "/Discdeck.dockling";
        ASSERT_EQ(QProcess::execute("cp", {"-a", DISCDECK_BUNDLE, bundle}), 0);
        ASSERT_TRUE(PropertyList::write(QVariantMap{{"CDDB_SERVER", "127.0.0.1"}, {"CDDB_PORT", qint64(9)}, {"CDDB_LOOKUPS", false}},
                                        bundle + "/Contents/Resources/LookupPrefs.plist"));
        media = dir.path() + "/media";
        QDir().mkpath(media);
        QDir().mkpath(home + "/Library/Preferences");
        // The dockling looks for discs in this folder, which takes the place of the one where the
        // system mounts them.
        ASSERT_TRUE(PropertyList::write(QVariantMap{{"VolumeRoots", QVariantList{media}}},
                                        home + "/Library/Preferences/com.vintrel.dockling.cdaudio.plist"));
        window = DockServer::instance().createTile();
        DockServer::instance().setTileBounds(window, QRectF(300, 500, 128, 128));
    }
    void TearDown() override { DockServer::instance().destroyTile(window); }

    PulseServer pulse;
    QTemporaryDir dir;
    QString home, bundle, media;
    int32_t window = 0;
};

TEST_F(DiscdeckBundleTest, TheBundlePlaysADiscToTheOutputAndSetsItsVolume)
{
    const QByteArray tone = TestSounds::aiff(44100, 2, TestSounds::tone(44100, 2, 3.0));
    // Two tracks of 225 sectors, 225 / 75 = 3 s each, matching the tones and the 00:03 expected in
    // the menu.
    AudioCDFixtures::makeFolderVolume(media, "Bundle Disc", {0, 225}, 450, {tone, tone});

    QString error;
    std::unique_ptr<LoadedDockling> dockling = LoadedDockling::load(bundle, &error);
    ASSERT_TRUE(dockling) << error.toStdString();
    ASSERT_EQ(dockling->init(window), 0);
    QList<DockMenuEntry> menu = dockling->menu();
    // Seven fixed entries come first, so the disc is at 7, a separator at 8, and the tracks start
    // at 9.
    ASSERT_GE(menu.size(), 10);
    EXPECT_EQ(menu[7].name, "Bundle Disc");
    EXPECT_EQ(menu[9].name, "01 - [00:03] - 1 Audio Track");

    // The second track plays to the null output; Pause corks it.
    dockling->doMenuCommand(101);
    QTRY_VERIFY_WITH_TIMEOUT(pulse.pactl({"list", "sink-inputs"}).contains("2 Audio Track.aiff"), 5000);
    EXPECT_EQ(dockling->menu().last().name, "Pause");
    dockling->doMenuCommand(8);
    QTRY_VERIFY_WITH_TIMEOUT(pulse.pactl({"list", "sink-inputs"}).contains("Corked: yes"), 5000);
    // Stop must drop the stream altogether, not just cork it as command 8 does.
    dockling->doMenuCommand(7);
    QTRY_VERIFY_WITH_TIMEOUT(pulse.pactl({"list", "short", "sink-inputs"}).trimmed().isEmpty(), 5000);

    // The volume window: a slider step sets the output and the shared setting.
    dockling->doMenuCommand(10);
    QWidget* volume = topLevel("MainWindow");
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->isVisible());
    auto* slider = volume->findChild<QSlider*>("slid_1");
    auto* mute = volume->findChild<QAbstractButton*>("mute_1");
    ASSERT_TRUE(slider && mute);
    slider->setFocus();
    // Set to 100 first so that one key step gives the known value 101.
    slider->setValue(100);
    QTest::keyClick(slider, Qt::Key_Right);
    // One scale with Loudbar: the slider's level over 256 is both the output's volume and the setting.
    auto outputNear = [](double expected) { return std::abs(AudioService().volume() - expected) < 2.0 / 65536; };
    // An absent file or key gives an empty list, so the comparisons below fail instead of reading
    // a null result.
    auto saved = [this] {
        const auto global = PropertyList::read(home + "/Library/Preferences/.GlobalPreferences.plist");
        return global ? global->toMap().value("com.apple.sound.output.volume").toList() : QVariantList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(outputNear(101 / 256.0), 3000);
    EXPECT_EQ(saved().value(0).toDouble(), 101 / 256.0);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(slider->value(), 256);
    QTRY_VERIFY_WITH_TIMEOUT(outputNear(1.0), 3000);
    EXPECT_EQ(saved(), QVariantList({1.0, 1.0}));

    // A change made elsewhere moves the controls and writes nothing back.
    QFile::remove(home + "/Library/Preferences/.GlobalPreferences.plist");
    // The file was deleted first, so a write in answer to this outside mute would make it
    // reappear.
    pulse.pactl({"set-sink-mute", PulseServer::sinkName(), "1"});
    QTRY_VERIFY_WITH_TIMEOUT(mute->isChecked(), 5000);
    EXPECT_FALSE(slider->isEnabled());
    // Gives a late write time to happen before the file is looked for.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(home + "/Library/Preferences/.GlobalPreferences.plist"));

    // Volume... again hides it; its place is kept when the dockling ends.
    dockling->doMenuCommand(10);
    EXPECT_FALSE(volume->isVisible());
    dockling->terminate();
    const auto settings = PropertyList::read(home + "/Library/Preferences/com.vintrel.dockling.cdaudio.plist");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->toMap().value("WinPos").toList().size(), 2);
    // Loop was not touched in this test, yet its value must be in the file.
    EXPECT_EQ(settings->toMap().value("Looping"), QVariant(false));
    dockling->unload();
}

TEST_F(DiscdeckBundleTest, WithoutItsInterfaceFileTheDocklingDoesNotStart)
{
    // Only the copy in the temporary folder loses the file, so the built bundle stays whole for
    // other tests.
    QFile::remove(bundle + "/Contents/Resources/volume.ui");
    std::unique_ptr<LoadedDockling> dockling = LoadedDockling::load(bundle);
    ASSERT_TRUE(dockling);
    // Loading still succeeds. The missing file shows only here, as an error code from init, and
    // the menu is then empty.
    EXPECT_EQ(dockling->init(window), -43);
    EXPECT_TRUE(dockling->menu().isEmpty());
    dockling->unload();
}

} // namespace
