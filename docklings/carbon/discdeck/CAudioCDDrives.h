/*
 * Declares the state behind the disc and track part of the menu and the playback controls. Drives
 * and songs are addressed by indexes from zero, which hold only for the lists of the latest count.
 * The caller is expected to build the menu, or call AutoPlay(), before stepping through songs,
 * because that is where the last song index is worked out. Playback state is split between the
 * player, which knows whether a song is open, and the flags kept here.
 */
#pragma once

#include "AudioCDVolumes.h"
#include "CAudioCDCDDB.h"
#include "CDocklingTimers.h"
#include "CarbonTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CDocklingMenu;
class TrackPlayer;

// The mounted audio CDs, the selected one, and playback of its tracks.
class CAudioCDDrives
{
public:
    CAudioCDDrives(AudioCDVolumes& inVolumes, TrackPlayer& inPlayer, std::shared_ptr<CDDBCache> inCache);
    virtual ~CAudioCDDrives();
    CAudioCDDrives(const CAudioCDDrives&) = delete;
    CAudioCDDrives& operator=(const CAudioCDDrives&) = delete;

    // The discs, the selected disc's tracks and the transport items.
    virtual void AddTracks(CDocklingMenu& inMenu, bool inEnableCDDBLookups, const QString& inServer, uint16_t inPort);
    virtual void SelectDrive(int32_t inDrive);
    virtual carbon::Status PlaySong(int32_t inSongIndex);
    virtual carbon::Status StopSong();
    virtual carbon::Status NextSong();
    virtual carbon::Status PrevSong();
    virtual carbon::Status PlayPause();
    virtual carbon::Status Eject();
    virtual carbon::Status AutoPlay(int16_t inRefNum);
    virtual carbon::Status DoNetLookupForDrive(int16_t inRefNum, const QString& inServer, uint16_t inPort);
    virtual bool GetPlayTrackAndSeconds(int32_t* outTrack, int32_t* outSeconds) const;
    virtual void SetLoop(bool inLoop) { mLoop = inLoop; }
    virtual carbon::Status CountAudioCDDrives();
    virtual carbon::Status AddDriveTracks(int32_t inDriveIndex, CDocklingMenu* inMenu, bool inAddToMenu);
    virtual bool AppendTrack(CDocklingMenu* inMenu, const QString& inName, qint64 inSize, int32_t inIndex);
    // A disabled item for a data track: its number and its title (or "Data Track").
    void AppendDataTrack(CDocklingMenu* inMenu, int inNumber);
    virtual carbon::Status FindSongSpec(int32_t inSongIndex, AudioCDEntry* outSpec);
    virtual carbon::Status SetupPlayTimer();
    virtual void PlayTimerExpired();
    static void sPlayTimerCallback(carbon::EventLoopTimerRef inTimer, void* inUserData);

    // What the menu shows, for the dockling and its tests.
    int32_t SelectedDrive() const { return mSelectedDrive; }
    int32_t PlayingSong() const { return mPlayingSong; }
    int32_t MaxSongs() const { return mMaxSongs; }
    // True as long as the player has a song open, so it stays true during a pause; combine it with
    // IsPaused() to tell whether sound is running.
    bool IsPlaying() const;
    bool IsPaused() const { return mPaused; }
    bool IsLooping() const { return mLoop; }
    size_t DriveCount() const { return mVolumeList.size(); }
    bool HasPlayTimer() const { return mTimers.TimerCount() > 0; }
    CAudioCDCDDB& CDDB() { return mCDDB; }

private:
    // Both references are borrowed, so the volumes and the player must outlive this object; its
    // destructor still closes the player.
    AudioCDVolumes& mVolumes;
    TrackPlayer& mPlayer;
    int32_t mSelectedDrive = 0;
    carbon::EventLoopTimerRef mPlayTimer = 0;
    int32_t mPlayingSong = 0;
    // Index of the last song found by the latest AddDriveTracks() walk, or -1 if that walk found
    // none.
    int32_t mMaxSongs = 0;
    bool mLoop = false;
    bool mPaused = false;
    // Parallel to mVolumeList: the same index means the same disc in both, so they must be cleared
    // and filled together.
    std::vector<int16_t> mRefNumList;
    std::vector<AudioCDVolume> mVolumeList;
    CDocklingTimers mTimers;
    CAudioCDCDDB mCDDB;
};
