#pragma once

#include "AudioService.h"

// What AudioService asks of the sound stack. The stack (PulseAudio, libsndfile and the codecs
// they bring) lives in a library of its own beside the service's, loaded on first use so that a
// program that never plays a sound never loads it. The backend emits the service's signals, on
// the main thread.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual bool isAvailable() const = 0;
    virtual double volume() const = 0;
    virtual bool setVolume(double volume) = 0;
    virtual bool isMuted() const = 0;
    virtual bool setMuted(bool muted) = 0;
    virtual std::optional<AudioService::OutputState> outputState() const = 0;
    virtual double alertVolume() const = 0;
    virtual bool setAlertVolume(double volume) = 0;
    virtual int beep() = 0;
    virtual int playFile(const QString& path) = 0;
    virtual int playData(const QByteArray& bytes) = 0;
    virtual int playSource(std::unique_ptr<AudioSource> source, const QString& title) = 0;
    virtual bool setPaused(int id, bool paused) = 0;
    virtual bool isPaused(int id) const = 0;
    virtual bool stop(int id) = 0;
    virtual double position(int id) const = 0;
};

// The backend library's one exported function: a new backend speaking for `service`, which
// owns it. The version in the name changes with this interface.
#define AUDIO_BACKEND_ENTRY "desksuite_audio_backend_v1"
extern "C" {
using AudioBackendEntry = AudioBackend* (*)(AudioService* service);
}
