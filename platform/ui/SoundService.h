#pragma once

#include "ArchivedSound.h"

class AudioService;

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Plays short sounds: the desktop's named system sounds, sound files and sounds kept in
// documents. Playing never blocks and never fails loudly: with no player or no sound output
// nothing is heard. Tests install RecordingSoundService to see what would have been played.
// Main thread only.
class SoundService
{
public:
    virtual ~SoundService();

    // The service in use: the desktop's unless another was installed.
    static SoundService& shared();
    // Installs a service for everyone; nullptr puts the desktop's back.
    static void install(std::unique_ptr<SoundService> service);

    // A system sound by the old platform's name ("Submarine", "Glass", ...) or by a name of the
    // freedesktop sound theme ("complete", "bell").
    virtual void playNamed(const QString& name) = 0;
    // The alert sound.
    virtual void beep() = 0;
    virtual void playFile(const QString& path) = 0;
    // A document's sound; a null sound plays nothing.
    virtual void play(const ArchivedSound& sound) = 0;

    // The freedesktop sound theme name that stands for a system sound name; a name the table
    // does not know is taken as a theme name itself.
    static QString themeNameFor(const QString& systemName);
};

// Theme sounds play through "canberra-gtk-play" (started detached with an argument list) when it
// is installed; the beep, sound files and sounds kept in documents (AIFF, WAV) play through the
// system's audio output.
class DesktopSoundService final : public SoundService
{
public:
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    DesktopSoundService();
    // With the theme player found elsewhere, another way of starting it and another output; for tests.
    DesktopSoundService(const QString& canberraPlayer, Starter starter, AudioService* output);

    void playNamed(const QString& name) override;
    void beep() override;
    void playFile(const QString& path) override;
    void play(const ArchivedSound& sound) override;

private:
    QString m_canberra;
    Starter m_start;
    AudioService* m_output;
};

// Remembers what would have been played, in order: "named:<name>", "beep", "file:<path>",
// "sound:<name>".
class RecordingSoundService final : public SoundService
{
public:
    QStringList played;

    void playNamed(const QString& name) override { played << QStringLiteral("named:") + name; }
    void beep() override { played << QStringLiteral("beep"); }
    void playFile(const QString& path) override { played << QStringLiteral("file:") + path; }
    void play(const ArchivedSound& sound) override
    {
        if (!sound.isNull())
            played << QStringLiteral("sound:") + sound.name();
    }
    int count(const QString& entry) const { return int(played.count(entry)); }
};

// Installs a RecordingSoundService for the life of the object.
class SoundRecorder
{
public:
    SoundRecorder()
    {
        auto service = std::make_unique<RecordingSoundService>();
        recorder = service.get();
        SoundService::install(std::move(service));
    }
    ~SoundRecorder() { SoundService::install(nullptr); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    RecordingSoundService* recorder;
};
