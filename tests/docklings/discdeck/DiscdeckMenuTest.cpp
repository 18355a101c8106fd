/*
 * Runs the dockling's menu commands against folder discs and the fake player, and checks the menu
 * text, the player's state and the track the drives report. Commands 1 to 10 are the fixed items
 * and the transport; discs start at 50 and tracks at 100, numbered by their place in the list.
 * Tests add or remove disc folders and then ask for the menu, which must show the change. The last
 * test builds its own polling volumes, because automatic playback has to notice a mount by itself.
 */
#include "DiscdeckFixture.h"
#include "PropertyList.h"

#include <algorithm>

#include <chrono>

namespace {

using DiscdeckMenuTest = DiscdeckFixture;

// The entries between the tracks and the last item, which is left out here because it reads Play
// or Pause.
const QStringList kTransport = {"-", "Eject", "-", "Previous Track", "Next Track", "Stop"};

TEST_F(DiscdeckMenuTest, TheMenuHeadAndNoDisc)
{
    const QList<DockMenuEntry> entries = menu();
    // Seven fixed entries and the line shown when there is no disc.
    ASSERT_EQ(entries.size(), 8);
    const QStringList head = {"About...", "", "Loop", "Autoplay", "CDDB Options...", "Volume...", ""};
    // A 0 stands at each separator, whose command is not compared.
    const int32_t commands[] = {1, 0, 2, 3, 4, 10, 0};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, head[i]);
        if (!head[i].isEmpty())
            EXPECT_EQ(entries[i].command, commands[i]);
        else
            EXPECT_EQ(entries[i].kind, DockMenuEntry::Kind::Separator);
    }
    EXPECT_EQ(discPart(), QStringList{"No AudioCD found [off]"});
    EXPECT_EQ(entries[7].command, 0);

    // Loop and Autoplay show their state and are kept in the domain.
    doMenu(2);
    doMenu(3);
    EXPECT_EQ(menu()[2].mark, 2);
    EXPECT_EQ(menu()[3].mark, 2);
    // Opened while the dockling still runs, so both values must have been stored when toggled and
    // not at its end.
    UserDefaults domain(CAudioCDDockling::kIdentifier);
    EXPECT_TRUE(domain.boolForKey("Looping"));
    EXPECT_TRUE(domain.boolForKey("AutoPlay"));
}

TEST_F(DiscdeckMenuTest, OneDiscWithAndWithoutTitles)
{
    addDisc("Untitled Disc", {61, 125});
    const QStringList plain = discPart();
    // 61 s and 125 s show as 01:01 and 02:05. Without a record, a track is named after its audio
    // file, less the extension.
    EXPECT_EQ(plain, QStringList({"Untitled Disc [on]", "-", "01 - [01:01] - 1 Audio Track", "02 - [02:05] - 2 Audio Track"})
                         + kTransport + QStringList{"Play"});

    // The record has no TTITLE1, so the second track must keep its file name while the first takes
    // its title. The next menu has to show this with no command in between.
    ASSERT_TRUE(cache->store(keyOf("Untitled Disc"),
                             "# xmcd\r\nDTITLE=Band / Record\r\nTTITLE0=Opening\r\n.\r\n"));
    const QStringList titled = discPart();
    EXPECT_EQ(titled.mid(0, 4), QStringList({"Band / Record [on]", "-", "01 - [01:01] - Opening",
                                             "02 - [02:05] - 2 Audio Track"}));
}

TEST_F(DiscdeckMenuTest, TwoDiscsKeepTheirSelectionAcrossMountsAndUnmounts)
{
    addDisc("Alpha", {30});
    const QString beta = addDisc("Beta", {40, 50});
    ASSERT_TRUE(cache->store(keyOf("Beta"), "DTITLE=Beta Title\r\n.\r\n"));
    EXPECT_EQ(discPart().mid(0, 3), QStringList({"Alpha [on]", "Beta Title", "-"}));

    doMenu(51);
    EXPECT_EQ(discPart().mid(0, 5),
              QStringList({"Alpha", "Beta Title [on]", "-", "01 - [00:40] - 1 Audio Track", "02 - [00:50] - 2 Audio Track"}));
    // Entry 9 is the separator between discs and tracks, so the tracks start at 10.
    const QList<DockMenuEntry> entries = menu();
    EXPECT_EQ(entries[7].command, 50);
    EXPECT_EQ(entries[8].command, 51);
    EXPECT_EQ(entries[10].command, 100);
    EXPECT_EQ(entries[11].command, 101);

    // A disc that comes before it keeps the selection on Beta.
    addDisc("Aardvark", {20});
    // Beta moves from index 1 to 2, so the selection has to follow the disc and not its place.
    EXPECT_EQ(discPart().mid(0, 3), QStringList({"Aardvark", "Alpha", "Beta Title [on]"}));
    // When the selected disc goes, the first disc is selected.
    QDir(beta).removeRecursively();
    EXPECT_EQ(discPart().mid(0, 3), QStringList({"Aardvark [on]", "Alpha", "-"}));
}

// Mixed-mode discs: the audio-CD folder lists only the audio tracks, the table of contents all of
// them. Titles follow the track numbers, and a data track shows in its place without a command.
TEST_F(DiscdeckMenuTest, DataTracksKeepTheirPlaceAndTitlesFollowTrackNumbers)
{
    struct Case {
        const char* what;
        std::vector<int> seconds;
        std::vector<uint8_t> dataTracks;
        QString record;
        QStringList tracks;
    };
    const Case cases[] = {
        {"data track first, titled", {61, 30, 125}, {1},
         "DTITLE=Band / Mixed\r\nTTITLE0=Program Files\r\nTTITLE1=Song A\r\nTTITLE2=Song B\r\n.\r\n",
         {"01 - Program Files [off]", "02 - [00:30] - Song A", "03 - [02:05] - Song B"}},
        {"data track last, no record", {30, 40, 90}, {3}, QString(),
         {"01 - [00:30] - 1 Audio Track", "02 - [00:40] - 2 Audio Track", "03 - Data Track [off]"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty root, so its disc is the only one and thus the selected
        // one.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        const QString name = QStringLiteral("Mixed %1").arg(++round);
        const QString disc = addDisc(name, c.seconds);
        const QString tocPath = disc + "/.TOC.plist";
        // The table is changed on disk before keyOf or the menu first reads this disc.
        auto toc = CDTableOfContents::parse(
            PropertyList::read(tocPath)->toMap().value("Format 0x02 TOC Data").toByteArray());
        ASSERT_TRUE(toc);
        for (CDTOCDescriptor& d : toc->descriptors)
            if (std::find(c.dataTracks.begin(), c.dataTracks.end(), d.point) != c.dataTracks.end())
                d.control = 4;
        ASSERT_TRUE(PropertyList::write(QVariantMap{{"Format 0x02 TOC Data", toc->toBytes()}}, tocPath));
        // The data tracks got audio files too; removing them leaves a folder that lists audio
        // tracks only.
        for (uint8_t n : c.dataTracks)
            ASSERT_TRUE(QFile::remove(disc + QStringLiteral("/%1 Audio Track.aiff").arg(n)));
        if (!c.record.isEmpty())
            ASSERT_TRUE(cache->store(keyOf(name), c.record));

        const QStringList shown = discPart();
        ASSERT_GE(shown.size(), 2 + c.tracks.size());
        EXPECT_EQ(shown.mid(2, c.tracks.size()), c.tracks);
        // The first audio item plays the first audio file.
        const QList<DockMenuEntry> entries = menu();
        // Seven head entries, the disc and a separator put track i at 9 + i.
        for (qsizetype i = 0; i < c.tracks.size(); ++i)
            if (c.tracks[i].endsWith("[off]"))
                EXPECT_EQ(entries[9 + i].command, 0);
        doMenu(100);
        // Track commands count audio files only: with the data track first, 100 opens the file of
        // track 2. If nothing was opened, value(-1) gives an empty string and the check fails
        // without a crash.
        EXPECT_EQ(player.opened.value(player.opened.size() - 1),
                  c.dataTracks.front() == 1 ? "2 Audio Track.aiff" : "1 Audio Track.aiff");
        // Stops playback before the next case deletes this disc.
        doMenu(7);
    }
}

TEST_F(DiscdeckMenuTest, LongTitlesAreElidedInTheMenu)
{
    addDisc("Long", {61});
    const QString longTitle = QString(276, QLatin1Char('x'));
    ASSERT_TRUE(cache->store(keyOf("Long"), "DTITLE=" + longTitle + "\r\nTTITLE0=" + longTitle + "\r\n.\r\n"));
    const QStringList shown = discPart();
    const QString ellipsis(QChar(0x2026));
    // The 276 characters become 59 and an ellipsis, 60 in all. The number and length in front of a
    // track title do not count towards the 60.
    EXPECT_EQ(shown.value(0), QString(59, QLatin1Char('x')) + ellipsis + " [on]");
    EXPECT_EQ(shown.value(2), "01 - [01:01] - " + QString(59, QLatin1Char('x')) + ellipsis);
}

TEST_F(DiscdeckMenuTest, ATrackLengthComesFromItsSizeInSectors)
{
    // 2352 x 75 x 61 bytes: 61 s.
    AudioCDFixtures::makeFolderVolume(root, "Sized", {0}, 75 * 61, {});
    EXPECT_EQ(discPart().value(2), "01 - [01:01] - 1 Audio Track");
}

TEST_F(DiscdeckMenuTest, TransportThroughTheMenuWithAFakeClock)
{
    addDisc("Disc", {10, 20, 30});
    // The result is dropped: the call is made for its effect before the first command, as the
    // fixture's volumes do not poll.
    menu();

    // Next with nothing playing plays the first track.
    doMenu(6);
    EXPECT_TRUE(player.open);
    // Songs count from 0 here, while file names and menu titles count from 1.
    EXPECT_EQ(dockling->Drives().PlayingSong(), 0);
    EXPECT_TRUE(dockling->Drives().HasPlayTimer());
    QStringList shown = discPart();
    EXPECT_EQ(shown.value(2), "01 - [00:10] - 1 Audio Track [playing]");
    EXPECT_EQ(shown.last(), "Pause");

    // Pause holds the clock; Play goes on.
    doMenu(8);
    EXPECT_TRUE(player.paused);
    EXPECT_EQ(discPart().last(), "Play");
    // The fake clock ignores these 60 s while paused, so the 10 s track is not done and the expiry
    // below must leave it playing.
    player.advance(60);
    dockling->Drives().PlayTimerExpired();
    EXPECT_EQ(dockling->Drives().PlayingSong(), 0);
    doMenu(8);
    EXPECT_FALSE(player.paused);

    // The end of a track plays the next.
    player.advance(10);
    // The elapsed 10 s equal the track's length, which already counts as done.
    dockling->Drives().PlayTimerExpired();
    EXPECT_EQ(dockling->Drives().PlayingSong(), 1);
    EXPECT_EQ(player.opened, QStringList({"1 Audio Track.aiff", "2 Audio Track.aiff"}));

    // Choosing a track plays it; Previous goes back.
    doMenu(102);
    EXPECT_EQ(dockling->Drives().PlayingSong(), 2);
    doMenu(5);
    EXPECT_EQ(dockling->Drives().PlayingSong(), 1);

    // The end of the disc without Loop stops.
    doMenu(102);
    player.advance(30);
    dockling->Drives().PlayTimerExpired();
    EXPECT_FALSE(player.open);
    EXPECT_FALSE(dockling->Drives().HasPlayTimer());
    EXPECT_EQ(discPart().last(), "Play");

    // Previous with nothing playing plays the last track.
    doMenu(5);
    EXPECT_EQ(dockling->Drives().PlayingSong(), 2);
    doMenu(7);
    EXPECT_FALSE(player.open);
}

TEST_F(DiscdeckMenuTest, TheEndsOfTheDiscWithAndWithoutLoop)
{
    addDisc("Disc", {10, 20, 30});
    menu();
    // `from` and `to` are track indexes from 0. A `command` of -1 lets the track run out, and `to`
    // is compared only when `playing` is true.
    struct Case { const char* what; bool loop; int from; int command; bool playing; int to; };
    const Case cases[] = {
        {"next at the last with loop", true, 2, 6, true, 0},
        {"next at the last without loop", false, 2, 6, false, 0},
        {"previous at the first with loop", true, 0, 5, true, 2},
        {"previous at the first without loop", false, 0, 5, false, 0},
        {"end of the last with loop", true, 2, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Command 2 toggles, and its state carries over from the case before, so it is sent only
        // when the state differs.
        if (dockling->IsLooping() != c.loop)
            doMenu(2);
        doMenu(100 + c.from);
        if (c.command > 0) {
            doMenu(c.command);
        } else {
            player.advance(100);
            dockling->Drives().PlayTimerExpired();
        }
        EXPECT_EQ(player.open, c.playing);
        if (c.playing)
            EXPECT_EQ(dockling->Drives().PlayingSong(), c.to);
    }
}

TEST_F(DiscdeckMenuTest, ChoosingDiscsEjectAndCommandsThatDoNothing)
{
    addDisc("Alpha", {10});
    addDisc("Beta", {10, 10});
    menu();
    doMenu(100);
    // The selected disc again keeps its track playing; another one stops it.
    doMenu(50);
    EXPECT_TRUE(player.open);
    // 11, 30 and 49 lie between the fixed commands, which end at 10, and the discs, which start at
    // 50; 0 is what entries without an action carry.
    for (int32_t command : {0, 11, 30, 49})
        doMenu(command);
    EXPECT_TRUE(player.open);
    EXPECT_EQ(dockling->Drives().SelectedDrive(), 0);
    doMenu(51);
    EXPECT_FALSE(player.open);

    // Eject stops and lets the selected disc go.
    doMenu(100);
    doMenu(9);
    EXPECT_FALSE(player.open);
    // Beta was selected and is gone from the list, so the selection falls back to the first disc.
    EXPECT_EQ(discPart().mid(0, 2), QStringList({"Alpha [on]", "-"}));

    // A track that cannot be played leaves nothing playing.
    player.failing = true;
    doMenu(100);
    EXPECT_FALSE(player.open);
    // The player refused the track, so no timer may be left running for it.
    EXPECT_FALSE(dockling->Drives().HasPlayTimer());
}

TEST_F(DiscdeckMenuTest, AMountedDiscPlaysWithAutoplayOnlyWhenNothingPlays)
{
    AudioCDVolumes::Options options;
    options.roots = {root};
    options.drives = false;
    // Polling is on here, since a mount has to be noticed without asking for the menu.
    options.pollMs = 50;
    volumes = std::make_unique<AudioCDVolumes>(options);
    dockling = std::make_unique<CAudioCDDockling>(CAudioCDDockling::Services{nullptr, volumes.get(), &player, cache});
    dockling->LookupPrefs().SetOptions(QStringLiteral("127.0.0.1"), 9, false);
    ASSERT_EQ(dockling->InitializeAutoPlay(), carbon::kNoErr);

    // Without Autoplay a mount plays nothing.
    addDisc("First", {10});
    QTRY_VERIFY_WITH_TIMEOUT(volumes->volumes().size() == 1, 3000);
    // Several polls of 50 ms pass, enough for an unwanted start to show.
    QTest::qWait(200);
    EXPECT_FALSE(player.open);

    doMenu(3);
    addDisc("Second", {10, 10, 10});
    QTRY_VERIFY_WITH_TIMEOUT(player.open, 3000);
    EXPECT_EQ(dockling->Drives().PlayingSong(), 0);
    // The disc that starts on its own also becomes the selected one, though First was there before
    // it.
    EXPECT_EQ(discPart().mid(0, 2), QStringList({"First", "Second [on]"}));
    // With Loop, Previous from the first track plays the true last one (the table is no track).
    doMenu(2);
    doMenu(5);
    // The disc folder also holds .TOC.plist; counted as a track, it would make the wrap from 0 end
    // at index 3.
    EXPECT_EQ(dockling->Drives().PlayingSong(), 2);

    // A mount while a track plays starts no playback.
    player.opened.clear();
    // The list was emptied because `player.open` is already true and could not show a new start.
    addDisc("Third", {10});
    QTest::qWait(300);
    EXPECT_TRUE(player.opened.isEmpty());
    // Ends what InitializeAutoPlay began while the volumes and the player still exist.
    dockling->DisposeAutoPlay();
}

} // namespace
