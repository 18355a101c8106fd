/*
 * Declares the dockling that joins menu, icon, settings and CD playback in one object. Its
 * services can be handed in or created by itself; either way the code works through the plain
 * pointers mAudio, mVolumes and mPlayer. The drives and the volume window are built on top of
 * these. Init() must succeed before the menu is used, and Dispose() undoes it.
 */
#pragma once

#include "AudioCDVolumes.h"
#include "CAudioCDDrives.h"
#include "CAudioCDLookupPrefs.h"
#include "CAudioCDVolume.h"
#include "CDocklingAboutBox.h"
#include "CDocklingBase.h"
#include "CDocklingEvents.h"
#include "CDocklingIconView.h"
#include "CDocklingResources.h"
#include "TrackPlayer.h"

#include <QMetaObject>

#include <memory>

class AudioService;
class UserDefaults;

// Discdeck's dockling object: the audio-CD player in the tile's menu.
class CAudioCDDockling : public CDocklingBase
{
public:
    static const QString kIdentifier; // "com.vintrel.dockling.cdaudio"

    // Command numbers shared with CAudioCDDrives::AddTracks(), which writes them as plain
    // literals, so a change here must be repeated there. Discs take 50 to 99 and tracks 100 and
    // up.
    enum Command : int32_t {
        kAbout = 1,
        kLoop = 2,
        kAutoPlay = 3,
        kOptions = 4,
        kPrevious = 5,
        kNext = 6,
        kStop = 7,
        kPlayPause = 8,
        kEject = 9,
        kVolume = 10,
        kFirstDisc = 50,
        kFirstTrack = 100,
    };

    // What the dockling plays on and where it finds discs; the dockling's own when not given.
    struct Services
    {
        // The three raw pointers are borrowed: the dockling does not delete them, and they must
        // outlive it. The cache is shared.
        AudioService* audio = nullptr;
        AudioCDVolumes* volumes = nullptr;
        TrackPlayer* player = nullptr;
        std::shared_ptr<CDDBCache> cache;
    };

    CAudioCDDockling();
    explicit CAudioCDDockling(Services inServices);
    ~CAudioCDDockling() override;

    carbon::Status Init(int32_t inWindow) override;
    void Dispose() override;
    plist_t GetMenu() override;
    void DoMenu(int32_t inCommand) override;
    virtual carbon::Status InitializeIcon(int32_t inWindow);
    virtual void DisposeIcon();
    virtual carbon::Status LoadPreferences();
    virtual carbon::Status InitializeAutoPlay();
    virtual void DisposeAutoPlay();
    virtual carbon::Status DiskMounted(int16_t inRefNum);

    CAudioCDDrives& Drives() { return *mAudioDrives; }
    CAudioCDLookupPrefs& LookupPrefs() { return mLookupPrefs; }
    CAudioCDVolume& Volume() { return *mVolume; }
    CDocklingAboutBox& AboutBox() { return mAboutBox; }
    bool IsLooping() const { return mLooping; }
    bool IsAutoPlay() const { return mAutoPlay; }

private:
    bool mLooping = false;
    bool mAutoPlay = false;
    CDocklingResources mRes;
    CDocklingEvents mEvents;
    CDocklingAboutBox mAboutBox;
    CDocklingIconView mIconView;
    // The services first: the drives and the volume window use them.
    std::unique_ptr<AudioCDVolumes> mOwnVolumes;
    // Declared after mOwnVolumes and so destroyed before it, since the player is built on the
    // volumes.
    std::unique_ptr<AudioTrackPlayer> mOwnPlayer;
    AudioService* mAudio;
    AudioCDVolumes* mVolumes;
    TrackPlayer* mPlayer;
    std::unique_ptr<CAudioCDDrives> mAudioDrives;
    CAudioCDLookupPrefs mLookupPrefs;
    std::unique_ptr<CAudioCDVolume> mVolume;
    std::unique_ptr<UserDefaults> mDefaults;
    // Tests false while there is no mount connection; InitializeAutoPlay() relies on that.
    QMetaObject::Connection mMountWatch;
    bool mIconRegistered = false;
};
