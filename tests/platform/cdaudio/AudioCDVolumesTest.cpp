/*
 * Exercises audio CD volumes end to end with discs made up in a temporary directory: folders of
 * track files and BIN/CUE images. A test lays out its discs under one of two roots and builds an
 * AudioCDVolumes over them; discs already there are listed at once, while later changes are picked
 * up by polling, by an explicit rescan or by the next listing. The AudioCDVolume values that
 * volumes() returns are then handed back to entries(), tableOfContents(), openDiscTrack() or
 * eject(). Tests that wait for polling need the event loop to run, which the waiting macros and
 * spies do for them.
 */
#include "AudioCDFixtures.h"
#include "AudioCDVolumes.h"
#include "AudioService.h"
#include "PulseServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using AudioCDFixtures::makeBinCue;
using AudioCDFixtures::makeFolderVolume;

class AudioCDVolumesTest : public ::testing::Test
{
protected:
    // Neither root has to exist when the options are made: the first test creates the second root
    // only while the volumes are being watched. Polling every 200 ms leaves about 25 rounds within
    // the 5000 ms waits.
    AudioCDVolumes::Options options()
    {
        AudioCDVolumes::Options o;
        o.roots = {dir.path() + "/media", dir.path() + "/more"};
        o.drives = false;
        o.pollMs = 200;
        return o;
    }

    // Each test gets a fresh directory. The AudioCDVolumes objects are locals of the test bodies,
    // so they are gone before this member deletes the tree they look at.
    QTemporaryDir dir;
};

TEST_F(AudioCDVolumesTest, FolderVolumesAreNoticedAsTheyComeAndGo)
{
    QDir().mkpath(dir.path() + "/media");
    AudioCDVolumes volumes(options());
    // The spies can only count signals sent after construction, so the root is still empty at this
    // point and nothing is missed.
    QSignalSpy mounted(&volumes, &AudioCDVolumes::mounted);
    QSignalSpy unmounted(&volumes, &AudioCDVolumes::unmounted);
    EXPECT_TRUE(volumes.volumes().isEmpty());

    // A plain folder is no audio CD.
    QDir().mkpath(dir.path() + "/media/USB STICK");
    // Two tracks of 10000 sectors each: starts at 0 and 10000, end at 20000. The plain folder is
    // made first, so a listing of exactly one volume also shows that it was passed over.
    const QString disc = makeFolderVolume(dir.path() + "/media", "Summer Mix", {0, 10000}, 20000);
    ASSERT_TRUE(mounted.wait(5000));
    const QList<AudioCDVolume> listed = volumes.volumes();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].name, "Summer Mix");
    EXPECT_EQ(listed[0].kind, AudioCDVolume::Kind::Folder);
    EXPECT_EQ(mounted.at(0).at(0).toInt(), listed[0].refNum);

    // A root that appears later is looked at too.
    makeFolderVolume(dir.path() + "/more", "Other", {0}, 9000);
    // This macro checks the count before it waits, so it also passes when the signal has already
    // arrived; a bare wait() would then sit until its timeout.
    QTRY_COMPARE_WITH_TIMEOUT(mounted.size(), 2, 5000);
    EXPECT_EQ(volumes.volumes().size(), 2);

    QDir(disc).removeRecursively();
    QTRY_COMPARE_WITH_TIMEOUT(unmounted.size(), 1, 5000);
    // The number comes from the listing taken before the removal, because by now the volume can no
    // longer be looked up.
    EXPECT_EQ(unmounted.at(0).at(0).toInt(), listed[0].refNum);
    ASSERT_EQ(volumes.volumes().size(), 1);
    EXPECT_EQ(volumes.volumes()[0].name, "Other");
}

TEST_F(AudioCDVolumesTest, AFolderVolumeListsItsEntriesInTrackOrderAndItsTable)
{
    // Twelve tracks are needed to tell track order from text order: sorted as text, "10 Audio
    // Track.aiff" would come before "2 Audio Track.aiff".
    std::vector<int32_t> starts;
    for (int i = 0; i < 12; ++i)
        starts.push_back(i * 1000);
    makeFolderVolume(dir.path() + "/media", "Twelve", starts, 12000);
    AudioCDVolumes volumes(options());
    const QList<AudioCDVolume> listed = volumes.volumes();
    ASSERT_EQ(listed.size(), 1);
    const QList<AudioCDEntry> entries = volumes.entries(listed[0]);
    ASSERT_EQ(entries.size(), 13);
    EXPECT_EQ(entries[0].name, ".TOC.plist");
    EXPECT_EQ(entries[1].name, "1 Audio Track.aiff");
    EXPECT_EQ(entries[9].name, "9 Audio Track.aiff");
    EXPECT_EQ(entries[10].name, "10 Audio Track.aiff");
    // A sector of CD audio is 2352 bytes, so 1000 sectors give 2352000; no file header is counted
    // in the size.
    EXPECT_EQ(entries[1].size, 1000 * 2352);

    const auto toc = CDTableOfContents::parse(volumes.tableOfContents(listed[0]));
    ASSERT_TRUE(toc);
    // Track 12 starts at 11 * 1000 = 11000. With the 150 sectors of lead added that is 11150, or 2
    // minutes, 28 seconds and 50 frames.
    EXPECT_EQ(toc->timeOfPoint(12), CDConvertLBAToMSF(11000));
}

// Listings are kept between menus; a changed folder, or another disc at the same place, is
// listed afresh.
TEST_F(AudioCDVolumesTest, AFolderVolumeIsListedAfreshWhenItChanges)
{
    const QString disc = makeFolderVolume(dir.path() + "/media", "Mix", {0, 1000, 2000}, 3000);
    AudioCDVolumes volumes(options());
    const AudioCDVolume volume = volumes.volumes().value(0);
    // Three tracks and the table of contents make four entries. The second call repeats the
    // question with nothing changed and must give the same answer.
    ASSERT_EQ(volumes.entries(volume).size(), 4);
    EXPECT_EQ(volumes.entries(volume).size(), 4);

    ASSERT_TRUE(QFile::remove(disc + "/3 Audio Track.aiff"));
    EXPECT_EQ(volumes.entries(volume).size(), 3);

    // A rename leaves the count at three, so a check that only compared the number of files would
    // keep the old name.
    ASSERT_TRUE(QFile::rename(disc + "/2 Audio Track.aiff", disc + "/20 Audio Track.aiff"));
    const QList<AudioCDEntry> renamed = volumes.entries(volume);
    ASSERT_EQ(renamed.size(), 3);
    EXPECT_EQ(renamed.last().name, "20 Audio Track.aiff");

    ASSERT_TRUE(QDir(disc).removeRecursively());
    // Same name and same path, but five tracks of 500 sectors. Both the count (6 instead of 3) and
    // the first track's size (1176000 bytes instead of 2352000) would betray a listing kept from
    // the former disc.
    makeFolderVolume(dir.path() + "/media", "Mix", {0, 500, 1000, 1500, 2000}, 2500);
    const AudioCDVolume again = volumes.volumes().value(0);
    const QList<AudioCDEntry> other = volumes.entries(again);
    ASSERT_EQ(other.size(), 6);
    EXPECT_EQ(other[1].size, 500 * 2352);
}

TEST_F(AudioCDVolumesTest, ADamagedTableOfContentsIsReportedNotRead)
{
    // The volumes are built while the table is still good, and it is damaged afterwards. The
    // volume must stay listed in every case; only reading its table fails, with empty bytes and a
    // message.
    const QString disc = makeFolderVolume(dir.path() + "/media", "Broken", {0}, 1000);
    AudioCDVolumes volumes(options());
    struct Case { const char* what; QByteArray bytes; };
    const Case cases[] = {
        {"not a property list", "\x00\x01garbage"},
        {"no table key", R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Other</key><data>AAA=</data></dict></plist>)"},
        {"an array", R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(disc + "/.TOC.plist");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const QList<AudioCDVolume> listed = volumes.volumes();
        ASSERT_EQ(listed.size(), 1);
        QString error;
        EXPECT_TRUE(volumes.tableOfContents(listed[0], &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(AudioCDVolumesTest, AnEjectedFolderVolumeStaysAwayUntilItComesBack)
{
    const QString disc = makeFolderVolume(dir.path() + "/media", "Live", {0}, 1000);
    AudioCDVolumes volumes(options());
    QSignalSpy unmounted(&volumes, &AudioCDVolumes::unmounted);
    QSignalSpy mounted(&volumes, &AudioCDVolumes::mounted);
    ASSERT_EQ(volumes.volumes().size(), 1);
    // Ejecting announces the unmount before it returns, since no event loop runs before the count
    // is checked. The folder itself stays on disk, which is why the following rescan has to leave
    // it out.
    EXPECT_TRUE(volumes.eject(volumes.volumes()[0]));
    EXPECT_EQ(unmounted.size(), 1);
    EXPECT_TRUE(volumes.volumes().isEmpty());
    volumes.rescan();
    EXPECT_TRUE(mounted.isEmpty());

    // The folder moves outside both roots, and the rescan in between sees it missing. That absence
    // is what ends the ejected state, so the return counts as a new disc and is announced once.
    QDir().rename(disc, dir.path() + "/away");
    volumes.rescan();
    QDir().rename(dir.path() + "/away", disc);
    volumes.rescan();
    EXPECT_EQ(volumes.volumes().size(), 1);
    EXPECT_EQ(mounted.size(), 1);
}

TEST_F(AudioCDVolumesTest, ABinCueImageIsADiscReadThroughLibcdio)
{
    // The numbers are track lengths in sectors, not starts: the tracks begin at 0, 300 and 450,
    // and the disc ends at 900.
    makeBinCue(dir.path() + "/media", "Image", {300, 150, 450});
    AudioCDVolumes volumes(options());
    const QList<AudioCDVolume> listed = volumes.volumes();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].kind, AudioCDVolume::Kind::Disc);
    EXPECT_EQ(listed[0].name, "Image");

    const QList<AudioCDEntry> entries = volumes.entries(listed[0]);
    // Unlike a folder volume, a disc image lists its tracks alone, with no entry for the table of
    // contents.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].name, "2 Audio Track.aiff");
    EXPECT_EQ(entries[1].firstSector, 300);
    EXPECT_EQ(entries[1].sectorCount, 150);
    EXPECT_EQ(entries[2].size, 450 * 2352);

    const auto toc = CDTableOfContents::parse(volumes.tableOfContents(listed[0]));
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->timeOfPoint(3), CDConvertLBAToMSF(450));
    // Point 0xA2 is the lead-out, the end of the last track: 300 + 150 + 450 = 900.
    EXPECT_EQ(toc->timeOfPoint(0xA2), CDConvertLBAToMSF(900));

    // The second track's sectors, and nothing of its neighbours.
    std::unique_ptr<AudioSource> source = volumes.openDiscTrack(listed[0], entries[1]);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->channels(), 2);
    std::vector<float> frames(2 * 1000);
    qint64 total = 0;
    // One flag gathers the result, so a wrong track gives a single failure instead of up to
    // 176400.
    bool steady = true;
    for (qint64 got; (got = source->read(frames.data(), 1000)) > 0; total += got)
        for (qint64 i = 0; i < got * 2; ++i)
            steady = steady && frames[size_t(i)] == 2000.0f / 32768.0f;
    // A sector holds 588 stereo frames of 4 bytes, so 150 sectors must yield 88200 frames. One
    // more or less would mean that the reader crossed a track border or stopped short.
    EXPECT_EQ(total, 150 * 588);
    EXPECT_TRUE(steady);
    EXPECT_EQ(volumes.openDiscTrack(listed[0], AudioCDEntry{}), nullptr);
}

TEST_F(AudioCDVolumesTest, ABinCueTrackPlaysToTheNullOutput)
{
    // The server has to be up before the AudioService is made, and being declared first it also
    // outlives it.
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    AudioService audio;
    ASSERT_TRUE(audio.isAvailable());
    makeBinCue(dir.path() + "/media", "Image", {75, 40});
    AudioCDVolumes volumes(options());
    const AudioCDVolume disc = volumes.volumes().value(0);
    const QList<AudioCDEntry> entries = volumes.entries(disc);
    ASSERT_EQ(entries.size(), 2);

    // The spy is attached before playback starts, so even a very early finish is recorded.
    QSignalSpy finished(&audio, &AudioService::playbackFinished);
    const int id = audio.playSource(volumes.openDiscTrack(disc, entries[0]), entries[0].name);
    ASSERT_GT(id, 0);
    // Playing: the stream is on the null output until the track's 75 sectors are through.
    QTRY_VERIFY_WITH_TIMEOUT(audio.position(id) > 0 || !finished.isEmpty(), 5000);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), id);
    EXPECT_TRUE(finished.at(0).at(1).toBool());
}

TEST_F(AudioCDVolumesTest, AnImageThatIsNotAnAudioDiscIsNotListed)
{
    // Two ways to fail: a well-formed cue sheet whose data file does not exist, and 5000 bytes
    // that are no cue sheet. Both files are closed before the volumes are built, so their contents
    // are on disk by then.
    QDir().mkpath(dir.path() + "/media");
    QFile cue(dir.path() + "/media/junk.cue");
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    cue.write("FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    cue.close();
    QFile garbage(dir.path() + "/media/noise.cue");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(5000, '\xff'));
    garbage.close();
    AudioCDVolumes volumes(options());
    EXPECT_TRUE(volumes.volumes().isEmpty());
}

} // namespace
