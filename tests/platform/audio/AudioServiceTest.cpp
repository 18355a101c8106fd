/*
 * Runs the audio service against a private sound server and confirms its answers from outside,
 * with pactl for volume and mute and with a recording of the output for sound. The fixture starts
 * the server first and then a service connected to it, while the tests about a missing, lost or
 * returning server manage both themselves. Signals from the service arrive through the event loop,
 * so a spy is attached before the action that should cause them, and the test then waits. A
 * made-up tone source covers pausing, stopping and ending at known lengths.
 */
#include "AudioService.h"
#include "PulseServer.h"
#include "TestSounds.h"
#include "WarningCollector.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>


namespace {

using namespace TestSounds;

// The server is declared before the service, so the service is destroyed first, while its server
// is still running.
class AudioServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use audio
        // without checking it again.
        ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
        audio = std::make_unique<AudioService>();
        ASSERT_TRUE(audio->isAvailable());
        ASSERT_TRUE(audio->problem().isEmpty());
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when this function returns, so its bytes are written out before a
        // caller plays the path.
        QFile file(folder.path() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Records what reaches the null output while `play` runs and until `id` has finished.
    QByteArray recordWhile(const std::function<int()>& play)
    {
        QProcess recorder;
        // Listens to the monitor of the null output, which carries whatever is played there. One
        // channel of 16-bit little-endian samples is two bytes per sample, and loudest() depends
        // on that layout.
        recorder.start("parec", {"--device=" + PulseServer::sinkName() + ".monitor", "--raw", "--format=s16le",
                                 "--channels=1", "--rate=44100", "--latency-msec=20"});
        EXPECT_TRUE(recorder.waitForStarted(5000));
        // The recorder listens before anything plays.
        for (int tries = 0; tries < 200 && server.pactl({"list", "short", "source-outputs"}).trimmed().isEmpty(); ++tries)
            QTest::qWait(50);
        // By now the recorder's stream is listed by the server, or 200 tries of 50 ms, about 10
        // seconds, have passed.
        QTest::qWait(50);
        // Attached before the sound starts, so the end of a very short one isn't missed.
        QSignalSpy finished(audio.get(), &AudioService::playbackFinished);
        const int id = play();
        EXPECT_GT(id, 0);
        EXPECT_TRUE(finished.wait(10000));
        if (!finished.isEmpty()) {
            EXPECT_EQ(finished.at(0).at(0).toInt(), id);
            EXPECT_TRUE(finished.at(0).at(1).toBool());
        }
        // The last of the sound may still be on its way to the recorder when the playback is
        // reported finished.
        QTest::qWait(200);
        recorder.terminate();
        recorder.waitForFinished(3000);
        return recorder.readAllStandardOutput();
    }

    static int loudest(const QByteArray& recording)
    {
        // Returns the largest distance from zero in either direction, or 0 for an empty recording.
        // A single byte left at the end is ignored. Widening to int before abs matters for the
        // lowest sample: -32768 becomes 32768, which 16 bits can't hold.
        int peak = 0;
        for (qsizetype i = 0; i + 1 < recording.size(); i += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(recording.constData() + i))));
        return peak;
    }

    PulseServer server;
    std::unique_ptr<AudioService> audio;
    QTemporaryDir folder;
};

TEST_F(AudioServiceTest, VolumeAndMuteSetHereReadBackFromTheServer)
{
    // The server keeps volumes in steps of 1/65536, so a value may come back slightly moved. 0.8
    // lies at step 52428.8 and is held as a whole step, which is less than one step away.
    for (double volume : {0.0, 0.25, 0.5, 0.8, 1.0}) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(audio->setVolume(volume));
        EXPECT_NEAR(audio->volume(), volume, 1.0 / 65536);
        EXPECT_EQ(audio->hardwareVolume(), AudioService::hardwareLevel(volume));
    }
    ASSERT_TRUE(audio->setVolume(0.5));
    EXPECT_TRUE(server.pactl({"get-sink-volume", PulseServer::sinkName()}).contains("50%"));
    // Out of range values are held to the scale.
    ASSERT_TRUE(audio->setVolume(3.0));
    EXPECT_DOUBLE_EQ(audio->volume(), 1.0);
    ASSERT_TRUE(audio->setVolume(-1));
    EXPECT_DOUBLE_EQ(audio->volume(), 0.0);

    // Pairs of a level set and the level read back. Values outside 0 to 255 are accepted and held
    // to the nearest end, so 300 reads as 255 and -4 as 0.
    struct Level {
        int set, read;
    } levels[] = {{0, 0}, {1, 1}, {128, 128}, {255, 255}, {300, 255}, {-4, 0}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.set);
        ASSERT_TRUE(audio->setHardwareVolume(level.set));
        EXPECT_EQ(audio->hardwareVolume(), level.read);
    }

    ASSERT_TRUE(audio->setMuted(true));
    EXPECT_TRUE(audio->isMuted());
    EXPECT_TRUE(server.pactl({"get-sink-mute", PulseServer::sinkName()}).contains("yes"));
    ASSERT_TRUE(audio->setMuted(false));
    EXPECT_FALSE(audio->isMuted());

    // Both at once, as the server has them.
    ASSERT_TRUE(audio->setVolume(0.75));
    ASSERT_TRUE(audio->setMuted(true));
    // One reading gives volume and mute together, and muting must leave the volume at 0.75.
    const std::optional<AudioService::OutputState> state = audio->outputState();
    ASSERT_TRUE(state.has_value());
    EXPECT_DOUBLE_EQ(state->volume, 0.75);
    EXPECT_TRUE(state->muted);
}

TEST_F(AudioServiceTest, AChangeMadeBehindOurBackIsNoticed)
{
    ASSERT_TRUE(audio->setVolume(0.9));
    // Lets the notice of the service's own change pass before the spies are attached. Otherwise
    // the first wait could end on 0.9 instead of on the change made with pactl.
    QTest::qWait(100);
    QSignalSpy volumes(audio.get(), &AudioService::volumeChanged);
    QSignalSpy mutes(audio.get(), &AudioService::muteChanged);
    int status = -1;
    server.pactl({"set-sink-volume", "@DEFAULT_SINK@", "30%"}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(volumes.wait(5000));
    EXPECT_NEAR(volumes.last().at(0).toDouble(), 0.3, 0.01);
    EXPECT_NEAR(audio->volume(), 0.3, 0.01);

    server.pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"}, &status);
    ASSERT_TRUE(mutes.wait(5000));
    EXPECT_TRUE(mutes.last().at(0).toBool());
    // A notice comes for a real change only: the volume did not move with the mute.
    EXPECT_EQ(volumes.count(), 1);
}

TEST_F(AudioServiceTest, TheAlertVolumeIsKeptByTheServerForEveryProgram)
{
    // A second service stands in for another program. It is told nothing directly, so the value it
    // reads and the notice it gets must have come by way of the server.
    AudioService other;
    QSignalSpy noticed(&other, &AudioService::alertVolumeChanged);
    ASSERT_TRUE(audio->setAlertVolume(0.4));
    EXPECT_NEAR(audio->alertVolume(), 0.4, 1.0 / 65536);
    EXPECT_NEAR(other.alertVolume(), 0.4, 1.0 / 65536);
    ASSERT_TRUE(noticed.wait(5000));
    EXPECT_NEAR(noticed.last().at(0).toDouble(), 0.4, 1.0 / 65536);
    // The output's own volume is another thing.
    ASSERT_TRUE(audio->setVolume(0.7));
    EXPECT_NEAR(audio->alertVolume(), 0.4, 1.0 / 65536);
}

TEST_F(AudioServiceTest, GeneratedAiffAndWavFilesPlayToTheOutput)
{
    // At full volume the recorded peak depends on the sound alone. The limit of 3000, out of a
    // possible 32768, only separates a real tone from silence.
    ASSERT_TRUE(audio->setVolume(1.0));
    // Two channels at 22050 Hz are recorded as one at 44100 Hz, so this file is also converted on
    // its way to the output.
    const QString aiffPath = write("click.aiff", aiff(22050, 2, tone(22050, 2, 0.4)));
    EXPECT_GT(loudest(recordWhile([&] { return audio->playFile(aiffPath); })), 3000);

    const QString wavPath = write("click.wav", wav(44100, 1, tone(44100, 1, 0.4)));
    EXPECT_GT(loudest(recordWhile([&] { return audio->playFile(wavPath); })), 3000);

    // Bytes kept in a document play the same way.
    const QByteArray bytes = aiff(44100, 1, tone(44100, 1, 0.3));
    EXPECT_GT(loudest(recordWhile([&] { return audio->playData(bytes); })), 3000);

    // The alert volume is kept apart from the output's, so it is raised too before the beep is
    // measured.
    ASSERT_TRUE(audio->setAlertVolume(1.0));
    EXPECT_GT(loudest(recordWhile([&] { return audio->beep(); })), 3000);
}

TEST_F(AudioServiceTest, SoundsThatCannotBeDecodedPlayNothing)
{
    // The bad inputs fail at different depths: no bytes, no sound format, a file cut after 40
    // bytes, and a header with zero channels. In an AIFF file whose COMM chunk comes first, the
    // channel count is at offset 20, after 12 bytes of file header and 8 of chunk header. The
    // explicit length of 2 is needed because a plain literal would end at its first zero.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.aiff", QByteArray()},
        {"text.aiff", QByteArray("this is not a sound")},
        {"cut.aiff", aiff(44100, 1, tone(44100, 1, 0.1)).left(40)},
        {"zero-channels.aiff", aiff(44100, 1, tone(44100, 1, 0.1)).replace(20, 2, QByteArray("\0\0", 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes go in as a file and as data, and both must return 0, the id that means
        // nothing was started.
        EXPECT_EQ(audio->playFile(write(c.name, c.bytes)), 0);
        EXPECT_EQ(audio->playData(c.bytes), 0);
    }
    EXPECT_EQ(audio->playFile(folder.path() + "/missing.aiff"), 0);
    // A path that exists but names a folder is refused like a missing file.
    EXPECT_EQ(audio->playFile(folder.path()), 0);
}

TEST(AudioServiceWithoutServer, SaysNoAudioOutputOnceAndDoesNothing)
{
    QTemporaryDir nowhere;
    // Points the client at a socket in an empty folder, where no server listens. It has to be set
    // before the service is made.
    qputenv("PULSE_SERVER", ("unix:" + nowhere.path() + "/native").toUtf8());
    WarningCollector collector;
    {
        AudioService audio;
        EXPECT_FALSE(audio.isAvailable());
        EXPECT_EQ(audio.problem(), "no audio output");
        EXPECT_EQ(audio.volume(), 0.0);
        EXPECT_FALSE(audio.setVolume(0.5));
        EXPECT_FALSE(audio.setHardwareVolume(9));
        EXPECT_EQ(audio.hardwareVolume(), 0);
        EXPECT_FALSE(audio.isMuted());
        EXPECT_FALSE(audio.outputState().has_value());
        EXPECT_FALSE(audio.setMuted(true));
        EXPECT_FALSE(audio.setAlertVolume(0.2));
        EXPECT_EQ(audio.alertVolume(), 0.0);
        audio.beep();
        EXPECT_EQ(audio.playFile("/usr/share/sounds/none.aiff"), 0);
        // These bytes are a valid sound, so the 0 comes from the missing server and not from the
        // decoder.
        EXPECT_EQ(audio.playData(aiff(8000, 1, tone(8000, 1, 0.1))), 0);
        QTest::qWait(50);
    }
    collector.stop();
    // The setting belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    qunsetenv("PULSE_SERVER");
    EXPECT_EQ(collector.warnings(), QStringList({"no audio output"}));
}

TEST(AudioServiceWithoutServer, AServerThatGoesAwayLeavesHarmlessCalls)
{
    // Held by pointer so that the server can be destroyed in the middle of the test, while the
    // service lives on.
    auto server = std::make_unique<PulseServer>();
    ASSERT_TRUE(server->isRunning()) << server->failure().toStdString();
    AudioService audio;
    ASSERT_TRUE(audio.isAvailable());
    WarningCollector collector;
    server.reset();
    // The loss is noticed through the event loop and not at the moment the server goes, so it is
    // polled for.
    QTRY_VERIFY(!audio.isAvailable());
    EXPECT_FALSE(audio.setVolume(0.3));
    audio.beep();
    QTest::qWait(50);
    collector.stop();
    EXPECT_EQ(collector.warnings(), QStringList({"no audio output"}));
}

TEST(AudioServiceReconnects, TheServiceComesBackWithItsServerAndFollowsItAgain)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    AudioService audio;
    ASSERT_TRUE(audio.isAvailable());
    ASSERT_TRUE(audio.setVolume(0.4));
    QSignalSpy availability(&audio, &AudioService::availabilityChanged);
    QSignalSpy volumes(&audio, &AudioService::volumeChanged);
    WarningCollector collector;

    // The second round shows that coming back once leaves the service able to notice the next loss
    // and recover again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Emptied in each round, so the count of 2 further down means one notice for the loss and
        // one for the return.
        availability.clear();
        volumes.clear();
        // Sets a volume other than full, so the 1.0 read after the restart can only be the new
        // server's value and not a remembered one.
        ASSERT_TRUE(audio.setVolume(0.4));
        server.stop();
        ASSERT_TRUE(availability.wait(5000));
        EXPECT_FALSE(availability.last().at(0).toBool());
        EXPECT_FALSE(audio.isAvailable());
        EXPECT_FALSE(audio.outputState().has_value());
        EXPECT_FALSE(audio.setVolume(0.7));
        // Some tries fail while the server is away.
        QTest::qWait(700);
        ASSERT_TRUE(server.restart()) << server.failure().toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(audio.isAvailable(), 10000);
        ASSERT_EQ(availability.count(), 2);
        EXPECT_TRUE(availability.last().at(0).toBool());
        // The restarted server's output is at full volume again, and the service says so.
        QTRY_VERIFY(!volumes.isEmpty());
        EXPECT_DOUBLE_EQ(volumes.last().at(0).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(audio.volume(), 1.0);

        // Both ways work again: set here, and changed behind our back.
        ASSERT_TRUE(audio.setVolume(0.6));
        EXPECT_TRUE(server.pactl({"get-sink-volume", PulseServer::sinkName()}).contains("60%"));
        // Waits for the notice of the service's own change first, so that the next one can be told
        // apart from it.
        QTRY_VERIFY(!volumes.isEmpty() && std::abs(volumes.last().at(0).toDouble() - 0.6) < 0.01);
        int status = -1;
        server.pactl({"set-sink-volume", "@DEFAULT_SINK@", "25%"}, &status);
        ASSERT_EQ(status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(volumes.last().at(0).toDouble() - 0.25) < 0.01, 5000);
    }
    collector.stop();
    // One line per loss, however many tries fail.
    EXPECT_EQ(collector.warnings(), QStringList({"no audio output", "no audio output"}));
}

TEST(AudioServiceReconnects, AServiceMadeBeforeTheServerStartsFindsItLater)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    // Started once and then stopped, so the service is made while its server is away but can still
    // be brought back.
    server.stop();
    // Covers only the construction, where the server is known to be missing. What it gathers isn't
    // compared.
    WarningCollector collector;
    AudioService audio;
    collector.stop();
    ASSERT_FALSE(audio.isAvailable());
    QSignalSpy availability(&audio, &AudioService::availabilityChanged);
    ASSERT_TRUE(server.restart()) << server.failure().toStdString();
    ASSERT_TRUE(availability.wait(10000));
    EXPECT_TRUE(availability.last().at(0).toBool());
    ASSERT_TRUE(audio.setMuted(true));
    EXPECT_TRUE(server.pactl({"get-sink-mute", PulseServer::sinkName()}).contains("yes"));
}

} // namespace

namespace {

// A steady tone made as it plays, as a disc's sectors would be; counts what was asked of it.
class ToneSource : public AudioSource {
public:
    // The length is given in frames, one sample for each channel, so 44100 frames last one second.
    explicit ToneSource(qint64 frames) : m_left(frames) {}
    int channels() const override { return 2; }
    int sampleRate() const override { return 44100; }
    // Fills what is left, up to the amount asked for, and returns the frames written. Samples are
    // interleaved, two floats to a frame: with 300 frames left, a request for 1000 writes 600
    // floats and returns 300, and the next returns 0, which marks the end.
    qint64 read(float* into, qint64 frames) override
    {
        const qint64 n = std::min(frames, m_left);
        for (qint64 i = 0; i < n * 2; ++i)
            into[i] = 0.5f;
        m_left -= n;
        return n;
    }

private:
    qint64 m_left;
};

} // namespace

TEST_F(AudioServiceTest, AMadeSoundPausesKeepsItsPlaceAndStops)
{
    QSignalSpy finished(audio.get(), &AudioService::playbackFinished);
    // 44100 * 20 frames are 20 seconds, longer than the pauses in this test need, so the tone
    // doesn't run out while it is being held.
    const int id = audio->playSource(std::make_unique<ToneSource>(44100 * 20), "tone");
    ASSERT_GT(id, 0);
    QTRY_VERIFY_WITH_TIMEOUT(audio->position(id) > 0.2, 5000);

    ASSERT_TRUE(audio->setPaused(id, true));
    EXPECT_TRUE(audio->isPaused(id));
    // Sound already under way may still move the position just after the pause. The place is noted
    // once that has settled and compared again 700 ms later.
    QTest::qWait(300);
    const double held = audio->position(id);
    QTest::qWait(700);
    EXPECT_DOUBLE_EQ(audio->position(id), held) << "a paused sound is not read on";

    ASSERT_TRUE(audio->setPaused(id, false));
    QTRY_VERIFY_WITH_TIMEOUT(audio->position(id) > held, 5000);
    EXPECT_TRUE(finished.isEmpty());

    EXPECT_TRUE(audio->stop(id));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), id);
    // A stopped sound reports its end like any other, but with false, where one that played
    // through reports true.
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    // Once over, the playback is gone for every call.
    EXPECT_FALSE(audio->stop(id));
    EXPECT_FALSE(audio->setPaused(id, true));
    EXPECT_EQ(audio->position(id), -1);
}

TEST_F(AudioServiceTest, AMadeSoundThatEndsReportsCompletion)
{
    QSignalSpy finished(audio.get(), &AudioService::playbackFinished);
    // 44100 / 4 is 11025 frames, a quarter of a second, so the source runs dry by itself well
    // within the wait.
    const int id = audio->playSource(std::make_unique<ToneSource>(44100 / 4), "short");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), id);
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    EXPECT_EQ(audio->playSource(nullptr, "none"), 0);
}
