#pragma once

#include "ArchivedSound.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QListWidget;
class QPushButton;

// A sound file the picker offers: the name shown (the file name) and where it is.
struct SoundFile
{
    QString name;
    QString path;
    friend bool operator==(const SoundFile& a, const SoundFile& b) { return a.name == b.name && a.path == b.path; }
};

// Chooses a sound: the system's sounds and those of a folder of the user's Library are listed;
// choosing one plays it (SoundService, through the audio output); "Other…" takes a sound file
// from anywhere. The choice waits for a person, so tests install FakeSoundPicker.
class SoundPicker
{
public:
    virtual ~SoundPicker();

    static SoundPicker& shared();
    static void install(std::unique_ptr<SoundPicker> picker);

    // The path of the chosen sound file; nothing when cancelled. The entry named current is
    // selected at first.
    virtual std::optional<QString> chooseSound(QWidget* parent, const QString& libraryFolder,
                                               const QString& current) = 0;

    // Sound files by extension ("aiff", "aif", "wav", "oga", "ogg", any letter case).
    static const QStringList& soundTypes();
    // The folders of the system's sounds: the desktop's sound theme folder and ~/Library/Sounds.
    static QStringList systemSoundFolders();
    // Replaces the system folders (tests); an empty list brings the real ones back.
    static void setSystemSoundFolders(const QStringList& folders);
    // The sound files of the system folders (searched a few levels deep, at most kMaxSounds), then
    // those of the library folder, each list sorted by name.
    static QList<SoundFile> availableSounds(const QString& libraryFolder);
    static constexpr int kMaxSounds = 500;
    // A name (from a document) only selects among the sounds found; it never becomes a path.
    static std::optional<SoundFile> findByName(const QList<SoundFile>& sounds, const QString& name);

    // The sound as documents keep it: the file's name and bytes; null for a file that is not a
    // regular file of a sound type or is larger than kMaxSoundBytes.
    static ArchivedSound loadSound(const QString& path);
    static constexpr qint64 kMaxSoundBytes = 16 * 1024 * 1024;
};

// The picker's window: the list, "Play", "Other…", "Cancel" and "OK".
class SoundPickerDialog final : public QDialog
{
    Q_OBJECT
public:
    SoundPickerDialog(QWidget* parent, const QString& libraryFolder, const QString& current);

    QListWidget* list() const { return m_list; }
    // The path of the selected entry; empty when none.
    QString chosenPath() const;
    // Selects the entry of that name (first match); false when there is none.
    bool selectName(const QString& name);
    // "Other…": a sound file from anywhere joins the list, selected.
    void chooseOther();
    void playSelected();

private:
    void addEntry(const SoundFile& sound);

    QString m_libraryFolder;
    QListWidget* m_list;
    QPushButton* m_play;
};

class DialogSoundPicker final : public SoundPicker
{
public:
    std::optional<QString> chooseSound(QWidget* parent, const QString& libraryFolder, const QString& current) override;
};

// Answers at once with a set path, or as a cancel when none is set.
class FakeSoundPicker final : public SoundPicker
{
public:
    std::optional<QString> answer;
    int runs = 0;
    QString lastFolder;
    QString lastCurrent;

    std::optional<QString> chooseSound(QWidget*, const QString& libraryFolder, const QString& current) override
    {
        ++runs;
        lastFolder = libraryFolder;
        lastCurrent = current;
        return answer;
    }
};

// Installs a FakeSoundPicker for the life of the object.
class FakeSoundPickerInstaller
{
public:
    FakeSoundPickerInstaller()
    {
        auto made = std::make_unique<FakeSoundPicker>();
        fake = made.get();
        SoundPicker::install(std::move(made));
    }
    ~FakeSoundPickerInstaller() { SoundPicker::install(nullptr); }
    FakeSoundPickerInstaller(const FakeSoundPickerInstaller&) = delete;
    FakeSoundPickerInstaller& operator=(const FakeSoundPickerInstaller&) = delete;

    FakeSoundPicker* fake;
};
