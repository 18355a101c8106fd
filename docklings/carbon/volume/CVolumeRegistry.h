#pragma once

#include "CDocklingNotifiers.h"
#include "CDocklingTimers.h"

#include <QMetaObject>

#include <cstdint>

class AudioService;

// Watches the default audio output's level and mute state for changes the volume dockling did not
// make itself (volume keys, the mixer, other programs). The sound server tells of every change of
// its outputs; whenever the level or the mute state differs from the last one known, and whenever
// the server goes away or comes back, the watcher posts "com.apple.sound.settingsChangedNotification"
// so that the dockling (and every other observer) reads the output again. It never sets anything.
class CVolumeRegistry
{
public:
    CVolumeRegistry();
    virtual ~CVolumeRegistry();
    CVolumeRegistry(const CVolumeRegistry&) = delete;
    CVolumeRegistry& operator=(const CVolumeRegistry&) = delete;

    // Starts following the output of the audio service (the process's when none is given). No
    // server is no failure: the watcher waits for one. Right after start (on the next turn of the
    // event loop) the output is read once and compared with the values handed over meanwhile.
    virtual carbon::Status Init(AudioService* inAudio = nullptr);
    virtual void Dispose();
    // The level (0 to 256) and mute state the dockling shows, so only a real difference is announced.
    virtual void SetVolumeAndMuteValues(uint32_t inLevel, bool inMute);
    virtual void NotifyTheSystem();
    // Reads the output and announces a difference from the last known values.
    virtual void QueryTimerExpired(carbon::EventLoopTimerRef inTimer);
    static void sQueryCallback(carbon::EventLoopTimerRef inTimer, void* inUserData);

    uint32_t LastVolume() const { return mVolume; }
    bool LastMute() const { return mMute; }

private:
    void VolumeNoticed(double inVolume);
    void MuteNoticed(bool inMute);
    void AvailabilityNoticed(bool inAvailable);

    AudioService* mAudio;
    uint32_t mVolume;
    bool mMute;
    CDocklingNotifiers mNotifiers;
    CDocklingTimers mTimers;
    QMetaObject::Connection mConnections[3];
};
