#pragma once

#include "AudioService.h"
#include "FileStamp.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QFileSystemWatcher;
class QTimer;

// One mounted audio CD.
struct AudioCDVolume
{
    enum class Kind { Folder, Disc };
    // Stands for the volume while the process runs; the same place keeps its number.
    int16_t refNum = 0;
    QString name;
    // Folder: the volume's folder. Disc: the drive's device or the image's ".cue" file.
    QString root;
    Kind kind = Kind::Folder;
};

// An entry of a volume's root folder. A disc (drive or image) shows one "<n> Audio Track.aiff"
// per audio track, sized as its sectors (2352 bytes each), as the system's audio-CD file system did.
struct AudioCDEntry
{
    QString name;
    qint64 size = 0;
    QString path;        // a folder volume's file
    int track = 0;       // a disc's track number
    int32_t firstSector = 0;
    int32_t sectorCount = 0;
};

// The audio CDs mounted on this computer, from two sources:
// - folder volumes: a folder holding ".TOC.plist" (key "Format 0x02 TOC Data": the raw full table
//   of contents) and one ".aiff" file per track, found among the entries of the root folders (the
//   desktop's mount folders and any others the owner names);
// - discs read through libcdio: the computer's CD drives, and CD images (".cue" with their
//   ".bin") lying in the root folders.
// Mounts and unmounts are noticed by watching the roots (and a slow poll for drives and late
// tables of contents); `mounted` and `unmounted` carry the volume's number. Main thread only.
class AudioCDVolumes : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList roots = defaultRoots();
        bool drives = true; // look at the computer's CD drives too
        int pollMs = 2000;
    };

    // "/media/<user>" and "/run/media/<user>".
    static QStringList defaultRoots();

    explicit AudioCDVolumes(QObject* parent = nullptr);
    explicit AudioCDVolumes(Options options, QObject* parent = nullptr);
    ~AudioCDVolumes() override;

    void setRoots(const QStringList& roots);
    QStringList roots() const { return m_options.roots; }

    // Looks now, in a steady order (roots in order, names sorted, drives last).
    QList<AudioCDVolume> volumes();

    // The root folder's entries in catalog order: numbers in names count as numbers, so track 10
    // comes after track 9.
    QList<AudioCDEntry> entries(const AudioCDVolume& volume) const;
    // The raw table of contents; empty with the reason when it cannot be had.
    QByteArray tableOfContents(const AudioCDVolume& volume, QString* error = nullptr) const;
    // The sound of a disc's track, read sector by sector as it plays; nullptr for a folder entry
    // or a disc that cannot be opened.
    std::unique_ptr<AudioSource> openDiscTrack(const AudioCDVolume& volume, const AudioCDEntry& entry) const;
    // Drives open their tray; a folder volume or image is let go: it is not listed again until it
    // goes away and comes back.
    bool eject(const AudioCDVolume& volume);

    // Looks for mounts and unmounts now (the watcher and the poll call it).
    void rescan();

signals:
    void mounted(int refNum);
    void unmounted(int refNum);

private:
    int16_t numberFor(const QString& key);
    void watchRoots();

    Options m_options;
    QHash<QString, int16_t> m_numbers;
    int16_t m_nextNumber = 1;
    QSet<QString> m_ejected;       // keys let go until they disappear
    QHash<QString, int16_t> m_known; // what the last rescan saw
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_poll = nullptr;

    struct FolderListing
    {
        FileStamp stamp;
        QList<AudioCDEntry> entries;
    };
    mutable QHash<QString, FolderListing> m_listings; // folder volumes' last listings, by root
};
