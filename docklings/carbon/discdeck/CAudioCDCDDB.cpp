/*
 * Finds album and track titles for a disc by computing its identifier from the table of contents
 * and looking up the record under that identifier in a shared cache. When the record is missing, a
 * worker thread fetches it and puts it into the cache; it does not touch the object that started
 * it, so the titles appear only at the next lookup of the drive. The identifier must be computed
 * before a network lookup starts, because the request is filled from the disc details kept at that
 * step. Title queries read the record that the last drive lookup left behind.
 */
#include "CAudioCDCDDB.h"

#include "PropertyList.h"

#include "CDDBRecord.h"
#include "CDTableOfContents.h"


#include <QFile>

#include <atomic>
#include <sys/stat.h>
#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

// The request the next Allocator call takes over; main thread only.
CDDBParamData* sPendingRequest = nullptr;
// Atomic because workers write it while other threads may read it. It reads Found until a first
// lookup has finished.
std::atomic<CDDBOutcome> sLastOutcome{CDDBOutcome::Found};

QByteArray environmentWord(const char* name)
{
    return qgetenv(name);
}

QByteArray hostName()
{
    QByteArray host = qgetenv("HOSTNAME");
    if (host.isEmpty()) {
        char buffer[256] = {};
        // One byte less than the zeroed buffer is offered, so the name stays terminated even when
        // it is cut. If the call fails, the host name is empty.
        if (gethostname(buffer, sizeof buffer - 1) == 0)
            host = buffer;
    }
    return host;
}

} // namespace

CAudioCDCDDB::CAudioCDCDDB(AudioCDVolumes& inVolumes, std::shared_ptr<CDDBCache> inCache)
    : mVolumes(inVolumes), mCache(std::move(inCache))
{
}

CAudioCDCDDB::~CAudioCDCDDB()
{
    CDocklingThread::KillAllThreads();
}

namespace {

// Size, change time and inode of a folder volume's table; empty for a disc, which is read each time.
QByteArray stampOf(const AudioCDVolume& volume)
{
    if (volume.kind != AudioCDVolume::Kind::Folder)
        return {};
    struct stat info{};
    if (::stat(QFile::encodeName(volume.root + QStringLiteral("/.TOC.plist")).constData(), &info) != 0)
        return {};
    // The separators keep neighbouring numbers apart: size 812, time 5 s and 20 ns, inode 77 give
    // "812:5.20:77".
    return QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ':' + QByteArray::number(quint64(info.st_ino));
}

QHash<QString, QString> fieldsOf(const QString& record)
{
    QHash<QString, QString> fields;
    for (QStringView line : QStringView(record).split(u'\n')) {
        // A line without "=" or with nothing before it is skipped. Only the first "=" divides, so
        // "TTITLE0=A=B" gives the key "TTITLE0" and the value "A=B".
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).toString();
        if (fields.contains(key))
            continue;
        QStringView value = line.mid(equals + 1);
        while (value.endsWith(u'\r'))
            value.chop(1);
        fields.insert(key, value.toString());
    }
    return fields;
}

} // namespace

carbon::Status CAudioCDCDDB::LoadTOC(const AudioCDVolume& inDrive)
{
    // The stamp is taken before the table is read. If the file changes in between, the stored
    // stamp is the older one and the next call reads again. An empty stamp never matches, so a
    // disc is always read afresh.
    const QByteArray stamp = stampOf(inDrive);
    if (!stamp.isEmpty() && stamp == mTOCStamp && inDrive.root == mTOCRoot && !mTOC.isEmpty())
        return carbon::kNoErr;
    // Cleared before the read, so that after a failure the old bytes cannot pass for a current
    // table.
    mTOCRoot.clear();
    mTOCStamp.clear();
    QString error;
    QByteArray toc = mVolumes.tableOfContents(inDrive, &error);
    if (toc.isEmpty())
        return carbon::kFileNotFoundErr;
    mTOC = std::move(toc);
    mTOCRoot = inDrive.root;
    mTOCStamp = stamp;
    return carbon::kNoErr;
}

carbon::Status CAudioCDCDDB::ComputeCDDBDiskID(const AudioCDVolume& inDrive, uint32_t* outDiskID)
{
    // Dropped first, so a failure at any later step leaves no details of an earlier disc behind.
    // The caller's identifier is written only on success.
    mInfo.reset();
    const carbon::Status status = LoadTOC(inDrive);
    if (status != carbon::kNoErr)
        return status;
    const std::optional<CDTableOfContents> toc = CDTableOfContents::parse(mTOC);
    if (!toc)
        return carbon::kFileNotFoundErr;
    mInfo = ComputeCDDBDiscInfo(*toc);
    if (!mInfo)
        return carbon::kFileNotFoundErr;
    if (outDiskID)
        *outDiskID = mInfo->discId;
    return carbon::kNoErr;
}

carbon::Status CAudioCDCDDB::LookupDrive(const AudioCDVolume& inDrive, bool inTryCacheOnly, const QString& inServer,
                                         uint16_t inPort)
{
    uint32_t id = 0;
    const carbon::Status status = ComputeCDDBDiskID(inDrive, &id);
    std::optional<QString> record;
    if (status == carbon::kNoErr)
        record = mCache->record(CDDBDiscKey(id));
    if (record) {
        // The menu asks for the same record again and again: its fields are split once.
        if (mCDDBData.isNull() || *record != mCDDBData) {
            mCDDBData = *record;
            mFields = fieldsOf(mCDDBData);
        }
        return carbon::kNoErr;
    }
    // Without a record the old titles must go, or the previous disc's names would be shown for
    // this one. This happens before an error is returned as well.
    mCDDBData = QString();
    mFields.clear();
    if (status != carbon::kNoErr)
        return status;
    // A cache-only lookup that finds nothing still succeeds; HasRecord() tells the two cases
    // apart.
    return inTryCacheOnly ? carbon::kNoErr : StartNetLookup(id, inServer, inPort);
}

carbon::Status CAudioCDCDDB::StartNetLookupForDrive(const AudioCDVolume& inDrive, const QString& inServer, uint16_t inPort)
{
    uint32_t id = 0;
    const carbon::Status status = ComputeCDDBDiskID(inDrive, &id);
    if (status != carbon::kNoErr)
        return status;
    // A cached record needs no worker. The titles held here are left as they are; LookupDrive has
    // to be called to take the record up.
    if (mCache->contains(CDDBDiscKey(id)))
        return carbon::kNoErr;
    return StartNetLookup(id, inServer, inPort);
}

carbon::Status CAudioCDCDDB::StartNetLookup(uint32_t inDiskID, const QString& inServer, uint16_t inPort)
{
    // A disc whose worker is still listed gets no second one, so repeated calls while it runs are
    // harmless.
    if (CAudioCDCDDBThread::LookupAlreadyStarted(inDiskID))
        return carbon::kNoErr;
    // The details must belong to this very disc, as computed by ComputeCDDBDiskID; otherwise the
    // request would pair one disc's identifier with another's track offsets.
    if (!mInfo || mInfo->discId != inDiskID)
        return carbon::kParamErr;
    auto request = std::make_unique<CDDBParamData>();
    request->cddb_id = inDiskID;
    request->duration = mInfo->duration;
    request->numTracks = mInfo->numTracks;
    request->offsets = mInfo->offsets;
    request->server = inServer.toUtf8().left(255);
    request->port = inPort;
    request->cache = mCache;
    // The allocator takes no argument, so the request reaches it through this pointer. It copies
    // the request while NewThread runs, after which the pointer is cleared, before the request is
    // freed on return.
    sPendingRequest = request.get();
    CDocklingThread* thread = CDocklingThread::NewThread(nullptr, &CAudioCDCDDBThread::Allocator);
    sPendingRequest = nullptr;
    return thread ? carbon::kNoErr : carbon::kMemFullErr;
}

QString CAudioCDCDDB::GetAlbumName() const
{
    if (mCDDBData.isNull())
        return QString();
    // A DTITLE line with nothing after the "=" counts as found and gives an empty name.
    const auto it = mFields.constFind(QStringLiteral("DTITLE"));
    return it != mFields.constEnd() ? it.value() : CDDBRecord::albumName(mCDDBData);
}

QString CAudioCDCDDB::GetTrackName(int32_t inTrackIndex) const
{
    if (mCDDBData.isNull())
        return QString();
    // A key at the start of its line is found at once; elsewhere in a line, by the slow way.
    const auto it = mFields.constFind(QStringLiteral("TTITLE") + QString::number(inTrackIndex));
    // The whole key must match, so track index 1 finds "TTITLE1" and never "TTITLE12".
    return it != mFields.constEnd() ? it.value() : CDDBRecord::trackName(mCDDBData, inTrackIndex);
}

CAudioCDCDDBThread::~CAudioCDCDDBThread() = default;

CDocklingThread* CAudioCDCDDBThread::Allocator()
{
    auto* thread = new (std::nothrow) CAudioCDCDDBThread;
    // The request is the worker's before it is listed, so LookupAlreadyStarted sees its disc.
    if (thread && sPendingRequest)
        thread->mCDDBData = *sPendingRequest;
    return thread;
}

bool CAudioCDCDDBThread::LookupAlreadyStarted(uint32_t inDiskID)
{
    // The lock keeps the list still during the walk. The list may hold workers of other classes,
    // which the cast passes over.
    std::lock_guard<std::mutex> lock(ThreadLock());
    for (CDocklingThread* thread : sThreadList)
        if (auto* lookup = dynamic_cast<CAudioCDCDDBThread*>(thread); lookup && lookup->mCDDBData.cddb_id == inDiskID)
            return true;
    return false;
}

CDDBLimits& CAudioCDCDDBThread::Limits()
{
    // One set of limits serves all lookups; Run hands it to each lookup it starts.
    static CDDBLimits limits;
    return limits;
}

CDDBOutcome CAudioCDCDDBThread::LastOutcome()
{
    return sLastOutcome.load();
}

void CAudioCDCDDBThread::Run(void*)
{
    // Everything comes from the worker's own copy of the request, so the object that started it
    // may already be gone.
    CDDBRequest request;
    request.discId = mCDDBData.cddb_id;
    request.duration = mCDDBData.duration;
    request.numTracks = mCDDBData.numTracks;
    request.offsets = mCDDBData.offsets;
    request.server = mCDDBData.server;
    request.port = mCDDBData.port;
    request.user = environmentWord("USER");
    request.host = hostName();
    // The lookup can ask through the callback whether this thread should stop.
    const CDDBResult result = CDDBLookup(request, [this] { return StopRequested(); }, Limits());
    if (result.outcome == CDDBOutcome::Found && mCDDBData.cache) {
        // A record is text: decoded, stored and shown, nothing more. What a property list cannot
        // hold (control characters) is marked as such here, so the cache keeps what is shown.
        QString text = QString::fromUtf8(result.record);
        // The replacement character marks bytes that are not valid UTF-8. The whole record is then
        // decoded again as Latin-1, where every byte stands for a character: a lone E9 becomes
        // "é".
        if (text.contains(QChar::ReplacementCharacter))
            text = QString::fromLatin1(result.record);
        text = PropertyList::storableText(text);
        mCDDBData.cache->store(CDDBDiscKey(mCDDBData.cddb_id), text);
    } else {
        const QByteArray message = CDDBOutcomeMessage(result.outcome);
        std::fwrite(message.constData(), 1, size_t(message.size()), stdout);
        std::fflush(stdout);
    }
    // Set last, after a found record has gone into the cache.
    sLastOutcome.store(result.outcome);
}
