/*
 * Checks when the sound libraries enter a process and what the audio service does when they can't
 * be loaded. The evidence is the list of files mapped into memory, read for this process or for a
 * started program and filtered by file name. The tests that need sound start a private server
 * first and then create the service. Since other tests may have loaded the libraries into this
 * process already, the loading test compares the lists from before and after instead of expecting
 * an empty one.
 */
#include "AudioService.h"
#include "MappedFiles.h"
#include "PulseServer.h"
#include "SessionBusDaemon.h"
#include "WarningCollector.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The files a process has mapped: its executable, libraries and loaded plug-ins.
QStringList soundLibraries(const QStringList& files)
{
    // Names are matched by their beginning, so versioned files such as libpulse.so.0 count as
    // well. The full paths are kept, and a failed comparison shows where a library came from.
    QStringList found;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (name.startsWith(QLatin1String("libpulse")) || name.startsWith(QLatin1String("libsndfile")) ||
            name.startsWith(QLatin1String("libPlatformAudioBackend")))
            found << file;
    }
    return found;
}

QString mapped(const QStringList& files, const QString& name)
{
    // Needs the exact file name and returns the first path that has it. An empty result means that
    // it is not mapped, and callers test for that.
    for (const QString& file : files)
        if (QFileInfo(file).fileName() == name)
            return file;
    return {};
}

// Made and listened to for its end, the service loads nothing; the first sound loads the sound
// stack from beside the service's own library and plays through it.
TEST(AudioBackendLoading, TheFirstSoundLoadsTheStackFromBesideTheServiceAndPlays)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    // Taken before the service exists, as the state to compare with.
    const QStringList before = mappedFiles();
    AudioService audio;
    QSignalSpy finished(&audio, &AudioService::playbackFinished);
    // Gives the event loop time for any loading put off from the constructor, which an immediate
    // comparison would miss.
    QTest::qWait(50);
    EXPECT_EQ(soundLibraries(mappedFiles()), soundLibraries(before));

    const int id = audio.beep();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(finished.wait(5000));
    // The signal carries the id that beep returned and whether the sound played to its end.
    EXPECT_EQ(finished.at(0).at(0).toInt(), id);
    EXPECT_TRUE(finished.at(0).at(1).toBool());

    const QStringList after = mappedFiles();
    const QString front = mapped(after, QStringLiteral("libPlatformAudio.so"));
    ASSERT_FALSE(front.isEmpty());
    // The expected path is built from the folder of the mapped front library. If that is
    // /x/libPlatformAudio.so, the backend must be /x/libPlatformAudioBackend.so, and a copy found
    // elsewhere fails.
    EXPECT_EQ(mapped(after, QStringLiteral("libPlatformAudioBackend.so")),
              QFileInfo(front).absolutePath() + QStringLiteral("/libPlatformAudioBackend.so"));
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const QString& file) {
        return QFileInfo(file).fileName().startsWith(QLatin1String("libpulse.so"));
    }));
}

// Whoever listens for volume changes, without asking anything yet, hears them.
TEST(AudioBackendLoading, AListenerAloneHearsChangesMadeElsewhere)
{
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    AudioService audio;
    QSignalSpy volumes(&audio, &AudioService::volumeChanged);
    QSignalSpy mutes(&audio, &AudioService::muteChanged);
    // The service needs the event loop to begin listening. A change made before that could pass
    // without a notice.
    QTest::qWait(100);
    int status = -1;
    server.pactl({"set-sink-volume", "@DEFAULT_SINK@", "25%"}, &status);
    ASSERT_EQ(status, 0);
    server.pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"}, &status);
    ASSERT_EQ(status, 0);
    // Looks at the latest value and polls, since earlier notices may carry other volumes.
    QTRY_VERIFY_WITH_TIMEOUT(!volumes.isEmpty() && std::abs(volumes.last().at(0).toDouble() - 0.25) < 0.01, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!mutes.isEmpty() && mutes.last().at(0).toBool(), 5000);
}

// A sound stack that cannot be loaded is said once, as a missing server is, and every call does
// nothing; the program goes on.
TEST(AudioBackendLoading, AStackThatCannotBeLoadedIsSaidOnceAndEveryCallDoesNothing)
{
    // A working server is running, so the failures below can only come from the library and not
    // from a missing server.
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    QTemporaryDir nowhere;
    // The service's own library is no sound stack: it lacks the entry point.
    const QString front = mapped(mappedFiles(), QStringLiteral("libPlatformAudio.so"));
    ASSERT_FALSE(front.isEmpty());
    struct Case {
        const char* name;
        QString library;
        QString says;
    };
    // Each case fails at a different step and has its own wording: a path with no file, a real
    // library without the entry point, and no path to load from.
    const QList<Case> cases = {
        {"missing", nowhere.path() + QStringLiteral("/libPlatformAudioBackend.so"), QStringLiteral("cannot open shared object")},
        {"not a sound library", front, QStringLiteral("is not a sound library")},
        {"unknown folder", QString(), QStringLiteral("folder of the sound library is unknown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the service is made and stopped after the inner block has destroyed it, so
        // warnings from construction and destruction are counted too.
        WarningCollector collector;
        {
            AudioService audio(c.library, nullptr);
            QSignalSpy finished(&audio, &AudioService::playbackFinished);
            EXPECT_FALSE(audio.isAvailable());
            EXPECT_TRUE(audio.problem().startsWith(QLatin1String("no audio output (the sound library could not be loaded")))
                << audio.problem().toStdString();
            EXPECT_TRUE(audio.problem().contains(c.says)) << audio.problem().toStdString();
            EXPECT_EQ(audio.volume(), 0.0);
            EXPECT_FALSE(audio.setVolume(0.5));
            EXPECT_EQ(audio.hardwareVolume(), 0);
            EXPECT_FALSE(audio.isMuted());
            EXPECT_FALSE(audio.setMuted(true));
            EXPECT_FALSE(audio.outputState().has_value());
            EXPECT_EQ(audio.alertVolume(), 0.0);
            EXPECT_FALSE(audio.setAlertVolume(0.2));
            EXPECT_EQ(audio.beep(), 0);
            EXPECT_EQ(audio.playFile(QStringLiteral("/usr/share/sounds/none.aiff")), 0);
            EXPECT_EQ(audio.playData(QByteArray("RIFF")), 0);
            EXPECT_EQ(audio.playSource(nullptr, QStringLiteral("none")), 0);
            EXPECT_FALSE(audio.setPaused(1, true));
            EXPECT_FALSE(audio.stop(1));
            EXPECT_EQ(audio.position(1), -1.0);
            QTest::qWait(50);
            // A playback that never started has no id and must not report an end either. The wait
            // before this lets a queued signal arrive.
            EXPECT_TRUE(finished.isEmpty());
        }
        collector.stop();
        // Exactly one warning, although every call above met the same missing library.
        ASSERT_EQ(collector.warnings().size(), 1) << collector.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(collector.warnings().first().contains(c.says));
    }
}

// Tallyo plays no sound at start: with its window up and waiting, none of the sound stack is in
// its memory.
TEST(AudioBackendLoading, AStartedProgramHasNoSoundLibraryMapped)
{
    QTemporaryDir home;
    SessionBusDaemon bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    QProcess program;
    // The program gets the private bus and an empty home, so it neither meets a running copy of
    // itself nor reads a user's settings.
    program.setProcessEnvironment(bus.environment(home.path()));
    program.start(QStringLiteral(SUITE_PRODUCTS_DIR "/Tallyo.app/Contents/Linux/Tallyo"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString pid = QString::number(program.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.hasOwner(QStringLiteral("org.desksuite.Tallyo")); }, 20000))
        << program.readAllStandardError().toStdString();
    // Its window is drawn through the platform plug-in, which is loaded by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mapped(mappedFiles(pid), QStringLiteral("libqoffscreen.so")).isEmpty(); }, 20000));
    // Leaves time for anything loaded shortly after the window is up.
    QTest::qWait(1000);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    const QStringList files = mappedFiles(pid);
    // The front library must be mapped, which proves that the list was really read. It doesn't
    // count as part of the sound stack, because its name doesn't begin with
    // libPlatformAudioBackend.
    EXPECT_FALSE(mapped(files, QStringLiteral("libPlatformAudio.so")).isEmpty());
    EXPECT_EQ(soundLibraries(files), QStringList());
    program.terminate();
    // A program that ignores the polite request for 5 seconds is killed, and the last wait
    // collects it so that no process outlives the test.
    if (!program.waitForFinished(5000))
        program.kill();
    program.waitForFinished(5000);
}

} // namespace
