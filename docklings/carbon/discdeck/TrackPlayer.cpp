/*
 * Plays one track at a time through the audio service and follows it by playback id, where 0 means
 * nothing is open. Open() starts a file or a disc source, and the finish signal for that id sets
 * the done flag until the next Open() or Close().
 */
#include "TrackPlayer.h"

#include "AudioService.h"

AudioTrackPlayer::AudioTrackPlayer(AudioService& inAudio, AudioCDVolumes& inVolumes)
    : mAudio(inAudio), mVolumes(inVolumes)
{
    connect(&mAudio, &AudioService::playbackFinished, this, [this](int id, bool) {
        // Any end counts: a lost output must not hold the disc on one track.
        if (id == mId && mId != 0)
            mDone = true;
    });
}

AudioTrackPlayer::~AudioTrackPlayer()
{
    Close();
}

bool AudioTrackPlayer::Open(const AudioCDVolume& inVolume, const AudioCDEntry& inTrack)
{
    // Leaves mId at 0, so a disc track without a source makes Open() return false.
    Close();
    if (inVolume.kind == AudioCDVolume::Kind::Folder)
        mId = mAudio.playFile(inTrack.path);
    else if (std::unique_ptr<AudioSource> source = mVolumes.openDiscTrack(inVolume, inTrack))
        mId = mAudio.playSource(std::move(source), inTrack.name);
    mDone = false;
    return mId != 0;
}

void AudioTrackPlayer::SetPaused(bool inPaused)
{
    if (mId)
        mAudio.setPaused(mId, inPaused);
}

void AudioTrackPlayer::Close()
{
    if (mId)
        mAudio.stop(mId);
    // Cleared after stop(), so a finish signal delivered during that call leaves no done flag
    // behind.
    mId = 0;
    mDone = false;
}

double AudioTrackPlayer::Seconds() const
{
    return mId ? std::max(0.0, mAudio.position(mId)) : 0.0;
}
