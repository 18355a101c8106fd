#pragma once

#include "AudioCDVolumes.h"
#include "CDDBCache.h"
#include "CDDBClient.h"
#include "CDDBDiscInfo.h"
#include "CDocklingThread.h"
#include "CarbonTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// The lookup request a worker owns: the disc, the server, and the cache to fill.
struct CDDBParamData
{
    uint32_t cddb_id = 0;
    uint32_t duration = 0;
    uint32_t numTracks = 0;
    std::array<uint32_t, 100> offsets{};
    QByteArray server; // at most 255 bytes
    uint16_t port = 0;
    // Shared, so a worker that outlives its dockling object never writes to a deleted cache.
    std::shared_ptr<CDDBCache> cache;
};

// Disc and track titles for the CD player: the disc identifier from the volume's table of
// contents, the record from the cache, and a worker per disc that fetches a missing record.
class CAudioCDCDDB
{
public:
    explicit CAudioCDCDDB(AudioCDVolumes& inVolumes, std::shared_ptr<CDDBCache> inCache);
    virtual ~CAudioCDCDDB();
    CAudioCDCDDB(const CAudioCDCDDB&) = delete;
    CAudioCDCDDB& operator=(const CAudioCDCDDB&) = delete;

    virtual carbon::Status LookupDrive(const AudioCDVolume& inDrive, bool inTryCacheOnly, const QString& inServer,
                                       uint16_t inPort);
    // Null when there is no record or no such line.
    virtual QString GetAlbumName() const;
    virtual QString GetTrackName(int32_t inTrackIndex) const;
    virtual carbon::Status StartNetLookupForDrive(const AudioCDVolume& inDrive, const QString& inServer, uint16_t inPort);
    virtual carbon::Status ComputeCDDBDiskID(const AudioCDVolume& inDrive, uint32_t* outDiskID);
    virtual carbon::Status LoadTOC(const AudioCDVolume& inDrive);
    virtual carbon::Status StartNetLookup(uint32_t inDiskID, const QString& inServer, uint16_t inPort);

    const std::optional<CDDBDiscInfo>& DiscInfo() const { return mInfo; }
    bool HasRecord() const { return !mCDDBData.isNull(); }

private:
    AudioCDVolumes& mVolumes;
    std::shared_ptr<CDDBCache> mCache;
    QByteArray mTOC;
    // The table last read, kept while its file stays the same (a menu reads it twice).
    QString mTOCRoot;
    QByteArray mTOCStamp;
    QString mCDDBData;
    // The record's "KEY=value" lines by key, the first of each.
    QHash<QString, QString> mFields;
    std::optional<CDDBDiscInfo> mInfo;
};

// One network lookup.
class CAudioCDCDDBThread : public CDocklingThread
{
public:
    void Run(void* inParam) override;
    ~CAudioCDCDDBThread() override;

    static CDocklingThread* Allocator();
    // With no lock held: takes ThreadLock().
    static bool LookupAlreadyStarted(uint32_t inDiskID);

    // How long a lookup may wait; tests shorten them.
    static CDDBLimits& Limits();
    // What the last finished lookup came to (for tests and the log).
    static CDDBOutcome LastOutcome();

private:
    CDDBParamData mCDDBData;
    friend class CAudioCDCDDB;
};
