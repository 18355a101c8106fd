#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Sound made as it plays (audio sectors of a disc, for one): the service pulls interleaved float
// frames from it on its own thread, never the main one.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    // Up to `frames` frames into `into`; fewer at the end of the sound, 0 once it is over.
    virtual qint64 read(float* into, qint64 frames) = 0;
};

// The system's sound output through the PulseAudio server: the default output's volume and mute,
// the alert (event) volume, a short beep and sound files (AIFF, WAV and whatever else libsndfile
// decodes). Changes made by anyone, us included, arrive as signals from the server's own
// notices. With no server the service says "no audio output" once and every call does nothing;
// meanwhile it tries to reach the server again (sooner after a loss, then every 2 seconds) and
// says when it is back through availabilityChanged. Main thread only; the server is talked to
// from a thread of the service's own.
//
// The sound stack is a library of its own, loaded from beside this one when the service is
// first used (any call below, or a connection to a change signal); a program that plays no sound
// never loads it. When it cannot be loaded the service says so once, as with no server.
class AudioService : public QObject {
    Q_OBJECT
public:
    // Connects, on first use, to the server named by PULSE_SERVER, else the user's; never
    // starts one.
    explicit AudioService(QObject* parent = nullptr);
    // With another sound-stack library; for tests.
    AudioService(const QString& backendLibrary, QObject* parent);
    ~AudioService() override;

    // The process's service, made at first use.
    static AudioService& shared();

    bool isAvailable() const;
    // Why there is no sound ("no audio output"), empty while there is.
    QString problem() const;

    // The default output's volume, 0 to 1 (1 is the output's normal full level), and on the old
    // hardware scale 0 to 255. Reading asks the server.
    double volume() const;
    bool setVolume(double volume);
    int hardwareVolume() const;
    bool setHardwareVolume(int level);
    bool isMuted() const;
    bool setMuted(bool muted);
    // Both in one question to the server; none when there is no server or no default output
    // (where volume() says 0 and isMuted() false).
    struct OutputState {
        double volume = 0;
        bool muted = false;
    };
    std::optional<OutputState> outputState() const;

    // The volume of alerts and other event sounds, 0 to 1, as the server keeps it for every
    // program (kept here for this process when the server keeps none).
    double alertVolume() const;
    bool setAlertVolume(double volume);

    // A short tone at the alert volume; its playback number, 0 when nothing plays.
    int beep();
    // Plays a sound file, or the bytes of one, without waiting; the number names the playback in
    // `playbackFinished`, 0 when nothing plays (no server, unreadable or unsupported sound).
    int playFile(const QString& path);
    int playData(const QByteArray& bytes);
    // Plays what the source makes; the source is the service's from then on (0: nothing plays).
    int playSource(std::unique_ptr<AudioSource> source, const QString& title);

    // A playback still going: held still (its place kept) or going on; false for a finished or
    // unknown one.
    bool setPaused(int id, bool paused);
    bool isPaused(int id) const;
    // Ends it now; `playbackFinished` follows with completed false. false when it had ended.
    bool stop(int id);
    // Seconds of its sound handed to the output so far; -1 for a finished or unknown playback.
    double position(int id) const;

    // Hardware scale <-> volume.
    static int hardwareLevel(double volume);
    static double volumeForHardwareLevel(int level);

signals:
    void volumeChanged(double volume);
    void muteChanged(bool muted);
    void alertVolumeChanged(double volume);
    void playbackFinished(int id, bool completed);
    // The server went away (false) or is reached again (true); after a return, volumeChanged and
    // muteChanged follow for values that differ from the last known ones.
    void availabilityChanged(bool available);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    std::unique_ptr<struct AudioServicePrivate> d;
    friend struct AudioServicePrivate;
};
