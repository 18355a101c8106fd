/*
 * Finds audio CDs as folders with a table of contents file, as cue images and as drives, and reads
 * their entries, tables and sound. volumes() does the looking; rescan() compares its result with
 * m_known and signals the differences. A volume's root path is the key that ties together its
 * number, its ejected state and its cached listing. Discs are opened afresh for each question, and
 * a playing track owns a handle of its own.
 */
#include "AudioCDVolumes.h"

#include "CDTableOfContents.h"
#include "PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

const QString kTocFile = QStringLiteral(".TOC.plist");
const QString kTocKey = QStringLiteral("Format 0x02 TOC Data");
// One MiB; tableOfContents() turns down a larger file before reading it.
constexpr qint64 kMaxTocFileSize = 1 << 20;
constexpr int kBytesPerSector = CDIO_CD_FRAMESIZE_RAW; // 2352
constexpr int kMaxTracks = 99;

// libcdio's own messages would go to standard error for every drive without a disc.
void quietCdio()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cdio_log_set_handler([](cdio_log_level_t, const char*) {});
    });
}

// Looked up by the real user id rather than taken from the environment; empty when the account has
// no entry.
QString userName()
{
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
}

// "track 2" before "track 10": digits compare as numbers, the rest by character, case aside.
bool catalogLess(const QString& a, const QString& b)
{
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0, j = 0;
    while (i < na && j < nb) {
        const QChar ca = a[i], cb = b[j];
        if (ca.isDigit() && cb.isDigit()) {
            // Leading zeros aside, the longer run of digits is the larger number.
            while (i + 1 < na && a[i] == u'0' && a[i + 1].isDigit())
                ++i;
            while (j + 1 < nb && b[j] == u'0' && b[j + 1].isDigit())
                ++j;
            qsizetype ei = i, ej = j;
            while (ei < na && a[ei].isDigit())
                ++ei;
            while (ej < nb && b[ej].isDigit())
                ++ej;
            if (ei - i != ej - j)
                return ei - i < ej - j;
            // Runs of equal length compare digit by digit from the left; when they are equal, both
            // indexes end up just past the run.
            for (; i < ei; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j];
            continue;
        }
        const QChar la = ca.toCaseFolded(), lb = cb.toCaseFolded();
        if (la != lb)
            return la < lb;
        ++i;
        ++j;
    }
    // One name is used up here, so the one with less left comes first: "track" before "track 2".
    if (na - i != nb - j)
        return na - i < nb - j;
    // Names equal so far, such as "track 02" and "track 2", fall back to plain comparison, so
    // different names never tie and the sorted order stays steady.
    return a < b;
}

struct CdioCloser
{
    void operator()(CdIo_t* cdio) const
    {
        if (cdio)
            cdio_destroy(cdio);
    }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

// The suffix picks the driver: a ".cue" path is read as an image, anything else as a device. The
// handle is empty when libcdio cannot open it, so callers test it before use.
CdioHandle openDisc(const QString& root)
{
    quietCdio();
    const QByteArray path = QFile::encodeName(root);
    const driver_id_t driver = root.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive) ? DRIVER_BINCUE : DRIVER_DEVICE;
    return CdioHandle(cdio_open(path.constData(), driver));
}

// A run of sectors: first is the starting sector and count the length, both in libcdio's sector
// numbers, where the disc's program area begins at 0.
struct DiscTrack
{
    int number = 0;
    bool audio = false;
    int32_t first = 0;
    int32_t count = 0;
};

// The disc's tracks, checked: at most 99, each inside the disc; empty when it has none.
std::vector<DiscTrack> discTracks(CdIo_t* cdio, int32_t* leadOut = nullptr)
{
    std::vector<DiscTrack> tracks;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || count > kMaxTracks)
        return tracks;
    const lsn_t end = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (end == CDIO_INVALID_LSN || end <= 0)
        return tracks;
    // Numbers run on without gaps from the first track, which lets tableOfContents() find a track
    // by subtracting the first number.
    for (int t = first; t < first + count; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        const lsn_t last = cdio_get_track_last_lsn(cdio, track_t(t));
        // One track with bad bounds rejects the whole disc, so callers never see a partial list.
        if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || start < 0 || last < start || last >= end)
            return {};
        // Both ends are inclusive, hence the + 1: sectors 0 to 14999 make 15000.
        tracks.push_back({t, cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO, start, last - start + 1});
    }
    // Written only on success; after an empty result the caller's value is unchanged.
    if (leadOut)
        *leadOut = end;
    return tracks;
}

bool hasAudio(const std::vector<DiscTrack>& tracks)
{
    return std::any_of(tracks.begin(), tracks.end(), [](const DiscTrack& t) { return t.audio; });
}

// A disc track's sectors as float frames; opened on the main thread, read on the sound thread.
class DiscTrackSource : public AudioSource
{
public:
    DiscTrackSource(CdioHandle cdio, int32_t first, int32_t count)
        : m_cdio(std::move(cdio)), m_next(first), m_end(first + count)
    {
    }
    int channels() const override { return 2; }
    int sampleRate() const override { return 44100; }
    // Fills the caller's buffer from m_buffer, which is refilled with up to 25 sectors whenever it
    // runs out. A result smaller than frames means the track has ended or could not be read
    // further; later calls then return 0.
    qint64 read(float* into, qint64 frames) override
    {
        // A frame is two 16-bit samples, 4 bytes, so a sector holds 588 frames and a full buffer
        // 14700, a third of a second.
        constexpr int framesPerSector = kBytesPerSector / 4;
        qint64 done = 0;
        while (done < frames) {
            if (m_bufferPos >= m_bufferFrames) {
                if (m_next >= m_end)
                    break;
                // The last chunk is cut short so that reading does not run into the next track:
                // with 10 sectors left, 10 are read, not 25.
                const int sectors = int(std::min<int32_t>(kChunk, m_end - m_next));
                if (cdio_read_audio_sectors(m_cdio.get(), m_buffer, m_next, uint32_t(sectors)) != DRIVER_OP_SUCCESS) {
                    m_next = m_end; // an unreadable stretch ends the track
                    break;
                }
                m_next += sectors;
                m_bufferFrames = sectors * framesPerSector;
                m_bufferPos = 0;
            }
            const qint64 n = std::min<qint64>(frames - done, m_bufferFrames - m_bufferPos);
            const auto* bytes = reinterpret_cast<const uint8_t*>(m_buffer) + m_bufferPos * 4;
            for (qint64 k = 0; k < n * 2; ++k) {
                // Put together from bytes, low byte first, so the result does not depend on the
                // machine's byte order. Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5.
                const auto sample = int16_t(uint16_t(bytes[2 * k]) | (uint16_t(bytes[2 * k + 1]) << 8));
                into[done * 2 + k] = float(sample) / 32768.0f;
            }
            m_bufferPos += int(n);
            done += n;
        }
        return done;
    }

private:
    static constexpr int kChunk = 25;
    CdioHandle m_cdio;
    int32_t m_next;
    // One past the last sector of the track.
    int32_t m_end;
    char m_buffer[kChunk * kBytesPerSector];
    // Both counts are in frames, not bytes; being equal at the start, they make the first read()
    // fetch a chunk.
    int m_bufferFrames = 0;
    int m_bufferPos = 0;
};

} // namespace

QStringList AudioCDVolumes::defaultRoots()
{
    const QString user = userName();
    // The name becomes a single path component, so an empty one or one with a slash gives no roots
    // at all.
    if (user.isEmpty() || user.contains(u'/'))
        return {};
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}

AudioCDVolumes::AudioCDVolumes(QObject* parent) : AudioCDVolumes(Options(), parent) {}

AudioCDVolumes::AudioCDVolumes(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &AudioCDVolumes::rescan);
    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, &AudioCDVolumes::rescan);
    // A pollMs of zero or less turns the poll off, leaving only the folder watcher, which does not
    // cover drives.
    if (m_options.pollMs > 0)
        m_poll->start(m_options.pollMs);
    watchRoots();
    // What is there at the start is recorded without a signal, so an owner learns of it by calling
    // volumes(); mounted is for later arrivals.
    for (const AudioCDVolume& volume : volumes())
        m_known.insert(volume.root, volume.refNum);
}

AudioCDVolumes::~AudioCDVolumes() = default;

void AudioCDVolumes::setRoots(const QStringList& roots)
{
    m_options.roots = roots;
    watchRoots();
    rescan();
}

// Starts the watch list over from the roots that exist now. Since rescan() calls this each time, a
// root created later is picked up by the next poll.
void AudioCDVolumes::watchRoots()
{
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    for (const QString& root : m_options.roots)
        if (QFileInfo(root).isDir())
            m_watcher->addPath(root);
}

// Entries in m_numbers are never removed, so a volume that leaves and returns at the same path
// gets its old number. Counting starts at 1 and goes from 32767 back to 1, keeping clear of 0 and
// negative numbers.
int16_t AudioCDVolumes::numberFor(const QString& key)
{
    auto it = m_numbers.find(key);
    if (it != m_numbers.end())
        return it.value();
    const int16_t number = m_nextNumber;
    m_nextNumber = m_nextNumber == INT16_MAX ? 1 : int16_t(m_nextNumber + 1);
    m_numbers.insert(key, number);
    return number;
}

// Besides listing, this prunes m_ejected and m_listings of roots no longer found, so each call can
// change state.
QList<AudioCDVolume> AudioCDVolumes::volumes()
{
    QList<AudioCDVolume> found;
    QSet<QString> present;
    auto add = [&](AudioCDVolume volume) {
        // Noted before the ejected check: a volume let go but still in place must count as
        // present, or the pruning below would forget the ejection and the next call would list it
        // again.
        present.insert(volume.root);
        if (m_ejected.contains(volume.root))
            return;
        volume.refNum = numberFor(volume.root);
        found.append(volume);
    };
    for (const QString& root : m_options.roots) {
        // Plain directory calls: the menu asks for the volumes on every click.
        DIR* dir = ::opendir(QFile::encodeName(root).constData());
        if (!dir)
            continue;
        // The checks below are relative to this descriptor, so no full path has to be built for
        // each entry.
        const int fd = ::dirfd(dir);
        struct Candidate
        {
            QString name;
            bool folder;
        };
        std::vector<Candidate> items;
        while (const dirent* item = ::readdir(dir)) {
            if (item->d_name[0] == '.' && (item->d_name[1] == 0 || (item->d_name[1] == '.' && item->d_name[2] == 0)))
                continue;
            struct stat info{};
            // With flags of 0 links are followed, so a linked folder counts as a folder; a broken
            // link fails here and is skipped.
            if (::fstatat(fd, item->d_name, &info, 0) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                const QByteArray toc = QByteArray(item->d_name) + '/' + QFile::encodeName(kTocFile);
                struct stat tocInfo{};
                // Only a folder with a regular table of contents file is a volume; other folders
                // in the root are ignored.
                if (::fstatat(fd, toc.constData(), &tocInfo, 0) == 0 && S_ISREG(tocInfo.st_mode))
                    items.push_back({QFile::decodeName(item->d_name), true});
            } else if (S_ISREG(info.st_mode)) {
                const QString name = QFile::decodeName(item->d_name);
                if (name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
                    items.push_back({name, false});
            }
        }
        ::closedir(dir);
        // readdir() gives no particular order, so each root's finds are sorted before numbers are
        // handed out.
        std::sort(items.begin(), items.end(), [](const Candidate& a, const Candidate& b) { return catalogLess(a.name, b.name); });
        // Made absolute and clean because the path is the volume's key: "/media/x" and "/media/x/"
        // must give the same one.
        const QString prefix = QDir::cleanPath(QDir(root).absolutePath()) + u'/';
        for (const Candidate& item : items) {
            const QString path = prefix + item.name;
            if (item.folder) {
                add({0, item.name, path, AudioCDVolume::Kind::Folder});
            } else {
                CdioHandle cdio = openDisc(path);
                // An image that cannot be opened or has only data tracks is left out.
                if (cdio && hasAudio(discTracks(cdio.get())))
                    add({0, QFileInfo(item.name).completeBaseName(), path, AudioCDVolume::Kind::Disc});
            }
        }
    }
    if (m_options.drives) {
        quietCdio();
        // Passed by address because libcdio writes the driver it used back into it, so it is set
        // anew on each call.
        driver_id_t driver = DRIVER_DEVICE;
        if (char** devices = cdio_get_devices_ret(&driver)) {
            for (char** device = devices; *device; ++device) {
                const QString path = QFile::decodeName(*device);
                CdioHandle cdio = openDisc(path);
                if (cdio && hasAudio(discTracks(cdio.get())))
                    add({0, QStringLiteral("Audio CD"), path, AudioCDVolume::Kind::Disc});
            }
            cdio_free_device_list(devices);
        }
    }
    // A volume let go is listed again once it has been away.
    for (auto it = m_ejected.begin(); it != m_ejected.end();)
        it = present.contains(*it) ? std::next(it) : m_ejected.erase(it);
    // Drops cached listings of vanished volumes, so the cache does not grow with every disc ever
    // seen.
    for (auto it = m_listings.begin(); it != m_listings.end();)
        it = present.contains(it.key()) ? std::next(it) : m_listings.erase(it);
    return found;
}

// Folder volumes list their regular files, the table of contents file included; discs get entries
// made up from their audio tracks.
QList<AudioCDEntry> AudioCDVolumes::entries(const AudioCDVolume& volume) const
{
    QList<AudioCDEntry> list;
    if (volume.kind == AudioCDVolume::Kind::Folder) {
        // One read of the folder and a stat relative to it per entry: a menu lists it every time.
        DIR* dir = ::opendir(QFile::encodeName(volume.root).constData());
        if (!dir)
            return list;
        const int fd = ::dirfd(dir);
        // A disc's folder does not change while it is mounted: the last listing stands while the
        // folder is the same and unchanged.
        const FileStamp stamp = FileStamp::ofDescriptor(fd);
        const bool known = stamp.exists;
        if (known) {
            const auto cached = m_listings.constFind(volume.root);
            // A hit skips reading and sorting the folder; the directory must still be closed
            // before returning.
            if (cached != m_listings.constEnd() && cached->stamp == stamp) {
                ::closedir(dir);
                return cached->entries;
            }
        }
        const QString prefix = volume.root + u'/';
        while (const dirent* item = ::readdir(dir)) {
            if (item->d_name[0] == '.' && (item->d_name[1] == 0 || (item->d_name[1] == '.' && item->d_name[2] == 0)))
                continue;
            struct stat info{};
            if (::fstatat(fd, item->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            const QString name = QFile::decodeName(item->d_name);
            list.append({name, qint64(info.st_size), prefix + name});
        }
        ::closedir(dir);
        std::sort(list.begin(), list.end(), [](const AudioCDEntry& a, const AudioCDEntry& b) { return catalogLess(a.name, b.name); });
        // Without a usable stamp a later change could not be noticed, so such a listing is not
        // kept.
        if (known)
            m_listings.insert(volume.root, {stamp, list});
        return list;
    }
    CdioHandle cdio = openDisc(volume.root);
    if (!cdio)
        return list;
    for (const DiscTrack& track : discTracks(cdio.get())) {
        // Data tracks are passed over but names keep the disc's numbering: if track 1 is data, the
        // first entry is "2 Audio Track.aiff".
        if (!track.audio)
            continue;
        AudioCDEntry entry;
        entry.name = QString::number(track.number) + QStringLiteral(" Audio Track.aiff");
        // 15000 sectors give 35280000 bytes; widened to 64 bits before multiplying.
        entry.size = qint64(track.count) * kBytesPerSector;
        entry.track = track.number;
        entry.firstSector = track.first;
        entry.sectorCount = track.count;
        list.append(entry);
    }
    return list;
}

// A folder's table is returned exactly as stored in its file, without being parsed here; a disc's
// is rebuilt from its track starts and lead-out.
QByteArray AudioCDVolumes::tableOfContents(const AudioCDVolume& volume, QString* error) const
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (volume.kind == AudioCDVolume::Kind::Folder) {
        const QFileInfo file(volume.root + u'/' + kTocFile);
        if (!file.isFile())
            return fail(QStringLiteral("no table of contents"));
        if (file.size() > kMaxTocFileSize)
            return fail(QStringLiteral("table of contents file too large"));
        QString why;
        const std::optional<QVariant> plist = PropertyList::read(file.absoluteFilePath(), &why);
        if (!plist)
            return fail(why);
        if (plist->typeId() != QMetaType::QVariantMap)
            return fail(QStringLiteral("table of contents is not a dictionary"));
        const QVariant data = plist->toMap().value(kTocKey);
        if (data.typeId() != QMetaType::QByteArray)
            return fail(QStringLiteral("no \"%1\" in the table of contents").arg(kTocKey));
        return data.toByteArray();
    }
    CdioHandle cdio = openDisc(volume.root);
    if (!cdio)
        return fail(QStringLiteral("the disc cannot be opened"));
    int32_t leadOut = 0;
    const std::vector<DiscTrack> tracks = discTracks(cdio.get(), &leadOut);
    if (tracks.empty())
        return fail(QStringLiteral("the disc has no readable tracks"));
    std::vector<int32_t> starts;
    for (const DiscTrack& track : tracks)
        starts.push_back(track.first);
    CDTableOfContents toc = CDTableOfContents::fromTrackStarts(starts, leadOut, uint8_t(tracks.front().number));
    for (CDTOCDescriptor& d : toc.descriptors)
        if (d.point >= 1 && d.point <= 99 && !tracks[size_t(d.point - tracks.front().number)].audio)
            d.control = 4; // a data track
    return toc.toBytes();
}

std::unique_ptr<AudioSource> AudioCDVolumes::openDiscTrack(const AudioCDVolume& volume, const AudioCDEntry& entry) const
{
    if (volume.kind != AudioCDVolume::Kind::Disc || entry.sectorCount <= 0)
        return nullptr;
    // The source gets a handle of its own and closes it when destroyed, so reading on the sound
    // thread shares none with the main thread's listings.
    CdioHandle cdio = openDisc(volume.root);
    if (!cdio)
        return nullptr;
    return std::make_unique<DiscTrackSource>(std::move(cdio), entry.firstSector, entry.sectorCount);
}

// A real drive has to open its tray, and a failure there leaves everything as it was. Folders and
// images are only marked in m_ejected, with nothing touched on disk.
bool AudioCDVolumes::eject(const AudioCDVolume& volume)
{
    if (volume.kind == AudioCDVolume::Kind::Disc && !volume.root.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive)) {
        quietCdio();
        if (cdio_eject_media_drive(QFile::encodeName(volume.root).constData()) != DRIVER_OP_SUCCESS)
            return false;
    } else {
        m_ejected.insert(volume.root);
    }
    // Removing the volume from m_known first means the next rescan() does not report the same
    // unmount again, and a volume not known gives no signal.
    if (m_known.remove(volume.root))
        emit unmounted(volume.refNum);
    return true;
}

void AudioCDVolumes::rescan()
{
    // Watching is renewed before looking, so a change made while the listing runs still triggers
    // another rescan.
    watchRoots();
    const QList<AudioCDVolume> present = volumes();
    QHash<QString, int16_t> now;
    for (const AudioCDVolume& volume : present)
        now.insert(volume.root, volume.refNum);
    const QHash<QString, int16_t> before = m_known;
    // Replaced before any signal goes out, so a slot that calls back in sees the new state; the
    // loops below run over local copies it cannot disturb.
    m_known = now;
    // Departures are announced before arrivals, so when one disc replaces another the old one is
    // gone first.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!now.contains(it.key()))
            emit unmounted(it.value());
    for (const AudioCDVolume& volume : present)
        if (!before.contains(volume.root))
            emit mounted(volume.refNum);
}
