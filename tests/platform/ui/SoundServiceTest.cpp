/*
 * Plays sounds through a sound service and checks which of two routes each request takes. Named
 * sounds go to an external player program, which the fixture replaces with a callback that only
 * notes the program and its arguments. Archived sounds, files and the beep go to an AudioService,
 * whose playbackFinished signal is counted against a PulseServer started first. The last test
 * swaps the shared service for a recorder during one scope.
 */
#include "SoundService.h"

#include "AudioService.h"
#include "PulseServer.h"
#include "TestEnvironment.h"
#include "TestSounds.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Started
{
    QString program;
    QStringList arguments;
};

class DesktopSoundServiceTest : public ::testing::Test
{
protected:
    // The callback captures this fixture, so the returned service must not outlive it. Returning
    // true tells the service that the program was started.
    DesktopSoundService service(const QString& canberra, AudioService* output = nullptr)
    {
        return DesktopSoundService(canberra, [this](const QString& program, const QStringList& arguments) {
            started.append({program, arguments});
            return true;
        }, output);
    }

    QList<Started> started;
};

TEST_F(DesktopSoundServiceTest, SystemSoundsPlayTheirThemeNamesThroughCanberra)
{
    DesktopSoundService sounds = service("/usr/bin/canberra-gtk-play");
    sounds.playNamed("Submarine");
    sounds.playNamed("dialog-information");
    service("").playNamed("Submarine"); // theme sounds need canberra
    // Three requests give two starts, as the service with an empty player path starts nothing.
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].program, "/usr/bin/canberra-gtk-play");
    // "Submarine" is translated to the theme's "complete", while "dialog-information" passes
    // through unchanged.
    EXPECT_EQ(started[0].arguments, QStringList({"--id", "complete"}));
    EXPECT_EQ(started[1].arguments, QStringList({"--id", "dialog-information"}));
}

TEST_F(DesktopSoundServiceTest, ClickSoundsFilesAndTheBeepReachTheAudioOutput)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    AudioService output;
    ASSERT_TRUE(output.isAvailable());
    // The spy is connected before the first sound so that no early finish is missed.
    QSignalSpy finished(&output, &AudioService::playbackFinished);
    DesktopSoundService sounds = service("", &output);

    // A document's ".aiff" click sound, a file on disk, and the alert.
    const QByteArray click = TestSounds::aiff(22050, 1, TestSounds::tone(22050, 1, 0.05));
    sounds.play(ArchivedSound("Default.aiff", click));
    const QString path = TestEnvironment::freshHome() + "/click.wav";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TestSounds::wav(22050, 1, TestSounds::tone(22050, 1, 0.05)));
    file.close();
    sounds.playFile(path);
    sounds.beep();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 10000);
    for (const QList<QVariant>& end : finished)
        EXPECT_TRUE(end.at(1).toBool());

    // Nothing to play, and nothing that can be played, play nothing and start nothing.
    sounds.play(ArchivedSound());
    sounds.play(ArchivedSound("Broken.aiff", "FORM"));
    sounds.playFile(path + ".missing");
    // Playback reports later, so an immediate count would pass even if one of these had begun to
    // play.
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 3);
    EXPECT_TRUE(started.isEmpty());
}

TEST(SoundRecorderTest, RecordsWhatWouldHaveBeenPlayedWhileInstalled)
{
    {
        SoundRecorder sounds;
        SoundService::shared().playNamed("Submarine");
        SoundService::shared().beep();
        SoundService::shared().play(ArchivedSound("Default.aiff", "x"));
        EXPECT_EQ(sounds.recorder->played, QStringList({"named:Submarine", "beep", "sound:Default.aiff"}));
    }
    // The recorder's destructor has run by now, so the shared service must no longer be a
    // recording one.
    EXPECT_EQ(dynamic_cast<RecordingSoundService*>(&SoundService::shared()), nullptr);
}

} // namespace
