/*
 * Sets up a CAudioCDDockling on temporary disc folders, with a fake player and a record cache, so
 * that tests can run its menu without audio output or CD drives. A test makes discs with addDisc,
 * sends commands with doMenu and reads the outcome from discPart or the player's public fields.
 * Playing time moves only through advance, after which a test calls PlayTimerExpired itself
 * instead of waiting for the timer.
 */
#pragma once

#include "AudioCDFixtures.h"
#include "AudioCDVolumes.h"
#include "CAudioCDDockling.h"
#include "CDDBCache.h"
#include "CDocklingThread.h"
#include "DockMenuDescription.h"
#include "TestEnvironment.h"
#include "TrackPlayer.h"

#include <QTemporaryDir>
#include <QTest>
#include "UserDefaults.h"
#include <gtest/gtest.h>

#include <plist/plist.h>

// A player with a clock the test moves: a track lasts as long as its sectors say.
class FakeTrackPlayer : public TrackPlayer
{
public:
    bool Open(const AudioCDVolume&, const AudioCDEntry& inTrack) override
    {
        // A failed open leaves the other fields as they were, so `open` keeps its earlier value.
        if (failing)
            return false;
        open = true;
        paused = false;
        elapsed = 0;
        // A sector holds 2352 bytes and 75 of them last a second, so 1,764,000 bytes give 10 s.
        length = double(inTrack.size) / (2352.0 * 75.0);
        opened.append(inTrack.name);
        return true;
    }
    void SetPaused(bool inPaused) override { paused = inPaused; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    // Reaching the exact length counts as the end; a closed player is never done, whatever time it
    // kept.
    bool IsDone() const override { return open && elapsed >= length; }
    double Seconds() const override { return elapsed; }
    // Time passes only for a track that plays.
    void advance(double seconds)
    {
        if (open && !paused)
            elapsed += seconds;
    }

    bool open = false;
    bool paused = false;
    bool failing = false;
    double elapsed = 0;
    double length = 0;
    QStringList opened;
};

class DiscdeckFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::freshHome();
        root = dir.path() + "/media";
        QDir().mkpath(root);
        AudioCDVolumes::Options options;
        options.roots = {root};
        // With drives off, discs come from folders under the root. Polling is off too, so a test
        // that needs mounts noticed unasked builds its own volumes.
        options.drives = false;
        options.pollMs = 0;
        volumes = std::make_unique<AudioCDVolumes>(options);
        cache = std::make_shared<CDDBCache>(CDocklingThread::ThreadLock());
        dockling = std::make_unique<CAudioCDDockling>(CAudioCDDockling::Services{nullptr, volumes.get(), &player, cache});
        // No lookup leaves the machine: a test that wants one points it at its own server.
        dockling->LookupPrefs().SetOptions(QStringLiteral("127.0.0.1"), 9, false);
    }

    void TearDown() override
    {
        // The dockling was given plain pointers to the player and the volumes, so it goes while
        // both still exist.
        dockling.reset();
        CDocklingThread::KillAllThreads();
    }

    QList<DockMenuEntry> menu()
    {
        plist_t description = dockling->GetMenu();
        QList<DockMenuEntry> entries = DockMenuDescription::fromPlist(description);
        // The caller has to free the description; the entries are made before that and outlive it.
        plist_free(description);
        return entries;
    }

    // Titles of the menu from its first disc on (the fixed head left out).
    QStringList discPart()
    {
        QStringList names;
        const QList<DockMenuEntry> entries = menu();
        for (qsizetype i = 7; i < entries.size(); ++i) {
            const DockMenuEntry& e = entries[i];
            QString text = e.kind == DockMenuEntry::Kind::Separator ? QStringLiteral("-") : e.name;
            // Mark 2 shows a selected disc or a setting that is on, mark 3 the playing track.
            if (e.mark == 2)
                text += QStringLiteral(" [on]");
            if (e.mark == 3)
                text += QStringLiteral(" [playing]");
            if (!e.enabled)
                text += QStringLiteral(" [off]");
            names << text;
        }
        return names;
    }

    // A disc of tracks of the given lengths in seconds.
    QString addDisc(const QString& name, const std::vector<int>& seconds)
    {
        // Lengths of {61, 125} give starts 0 and 4575 and a lead-out at 13950.
        std::vector<int32_t> starts;
        int32_t at = 0;
        for (int s : seconds) {
            starts.push_back(at);
            at += s * 75;
        }
        return AudioCDFixtures::makeFolderVolume(root, name, starts, at);
    }

    // Works out the key from the mounted disc's own table, so that a stored record is found when
    // the dockling looks the disc up. The disc must have a valid table; an unknown name gives an
    // empty string.
    QString keyOf(const QString& name)
    {
        for (const AudioCDVolume& volume : volumes->volumes())
            if (volume.name == name) {
                const auto toc = CDTableOfContents::parse(volumes->tableOfContents(volume));
                return CDDBDiscKey(ComputeCDDBDiscInfo(*toc)->discId);
            }
        return {};
    }

    void doMenu(int32_t command) { dockling->DoMenu(command); }

    QTemporaryDir dir;
    QString root;
    FakeTrackPlayer player;
    std::unique_ptr<AudioCDVolumes> volumes;
    std::shared_ptr<CDDBCache> cache;
    std::unique_ptr<CAudioCDDockling> dockling;
};
