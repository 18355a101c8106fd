#pragma once

#include "AudioCDVolumes.h"

#include <QObject>

class AudioService;

// What plays the CD player's tracks: one track at a time, held or going on, and told done when
// its sound has ended. Tests put in a player with a clock of their own.
class TrackPlayer
{
public:
    virtual ~TrackPlayer() = default;
    // Starts the track from its beginning; false when it cannot be played.
    virtual bool Open(const AudioCDVolume& inVolume, const AudioCDEntry& inTrack) = 0;
    virtual void SetPaused(bool inPaused) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The track's sound has ended by itself.
    virtual bool IsDone() const = 0;
    virtual double Seconds() const = 0;
};

// Plays through the audio service: ".aiff" files of folder volumes, and the sectors of discs read
// through libcdio.
class AudioTrackPlayer : public QObject, public TrackPlayer
{
    Q_OBJECT
public:
    AudioTrackPlayer(AudioService& inAudio, AudioCDVolumes& inVolumes);
    ~AudioTrackPlayer() override;

    bool Open(const AudioCDVolume& inVolume, const AudioCDEntry& inTrack) override;
    void SetPaused(bool inPaused) override;
    void Close() override;
    bool IsOpen() const override { return mId != 0; }
    bool IsDone() const override { return mDone; }
    double Seconds() const override;
    int PlaybackId() const { return mId; }

private:
    AudioService& mAudio;
    AudioCDVolumes& mVolumes;
    int mId = 0;
    bool mDone = false;
};
