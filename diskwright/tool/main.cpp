// diskimage: creates, attaches, formats, converts and verifies disk images (raw and UDIF) for
// Diskwright. Each verb takes its arguments as a list, prints its result on standard output and
// its failure on standard error, and exits with 0 only on success.
#include "AppleDouble.h"
#include "AtomicFile.h"
#include "AtomicFileDevice.h"
#include "BoundedFile.h"
#include "HfsVolume.h"
#include "ImageRegistry.h"
#include "ImageResources.h"
#include "LicenceResources.h"
#include "ResourceFork.h"
#include "Udif.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <memory>
#include <optional>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one stream to standard output is made at first use and shared by the verbs, so lines leave
// in the order they were written. Text sent through another buffer on stdout could overtake them.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Returns the exit status as well as printing, so a verb can end with "return failWith(...)".
// Callers that return something else, such as agreedToLicence, drop the 1 and hand back their own
// value.
int failWith(const QString& message)
{
    // Results still in the buffer go out first, so that on a terminal showing both streams the
    // error comes after the output it follows.
    out().flush();
    QTextStream err(stderr);
    err << "diskimage: " << message << Qt::endl;
    return 1;
}

// Wrong usage is a failure like the others: the text goes to standard error and the status is 1.
int usage()
{
    return failWith(QStringLiteral(
        "usage:\n"
        "  diskimage create -megabytes N PATH -layout NONE -zeroImage\n"
        "  diskimage attach [-nomount] [-progress] PATH\n"
        "  diskimage format -v NAME DEVICE\n"
        "  diskimage eject [-force] DEVICE\n"
        "  diskimage info\n"
        "  diskimage convert -format UDRW|UDCO|RdWr|ROCo PATH -o NAME\n"
        "  diskimage verify [-progress] PATH\n"
        "  diskimage unflatten PATH\n"
        "  diskimage flatten PATH"));
}

// Options of the form "-name value" or "-flag", and the remaining operands.
struct Arguments
{
    // Keyed by the option with its dash, such as "-megabytes". An option given twice keeps its
    // last value.
    QMap<QString, QString> values;
    QSet<QString> flags;
    QStringList operands;
    // Empty when parsing succeeded. Verbs test it before the operand count, because an early
    // return leaves the other fields half filled.
    QString error;
};

// Sorts the arguments in one pass. With "-megabytes" valued and "-zeroImage" a flag, the list
// "-megabytes 10 a.img -zeroImage" gives values {-megabytes: 10}, flags {-zeroImage} and operands
// [a.img]. Options and operands may come in any order.
Arguments parse(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (valued.contains(arg)) {
            if (i + 1 >= args.size()) {
                parsed.error = QStringLiteral("%1 needs a value").arg(arg);
                return parsed;
            }
            // The increment makes the loop skip the value. The value is taken whatever it looks
            // like, so "-v -x" names the volume "-x" instead of failing on an unknown option.
            parsed.values.insert(arg, args[++i]);
        } else if (flags.contains(arg)) {
            parsed.flags.insert(arg);
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A lone "-" has size 1 and so misses this branch; it counts as an operand.
            parsed.error = QStringLiteral("unknown option %1").arg(arg);
            return parsed;
        } else {
            parsed.operands.append(arg);
        }
    }
    return parsed;
}

// An image file of the largest media read, stored raw, with the largest table beside it.
constexpr qint64 kMaxImageFile = Udif::kMaxMediaBytes + (qint64(128) << 20);

// Opens an image for reading: a regular file (no device or pipe to wait on), not past the bound.
bool openImage(QFile& file, QString* error)
{
    return BoundedFile::open(file, kMaxImageFile, error);
}

// A file that can't be opened also answers false, and the reason is dropped. The callers then take
// their raw path, which opens the file again and reports why it failed.
bool isUdifFile(const QString& path)
{
    QFile file(path);
    return openImage(file, nullptr) && Udif::looksLikeUdif(file);
}

// A raw image is whole sectors and not what is left of a UDIF image that lost its trailer: no
// zlib stream where its data fork would begin, no UDIF table near its end. Empty when it is raw,
// otherwise the reason, naming the file.
QString notRawBecause(const QString& path)
{
    QFile file(path);
    QString error;
    if (!openImage(file, &error))
        return error;
    const qint64 size = file.size();
    // Tested before the content, so an empty file is refused here and the checks below have bytes
    // to look at.
    if (size <= 0 || size % Udif::kSectorSize != 0)
        return path + QStringLiteral(": not a UDIF image (no trailer) nor a raw image (not whole 512-byte sectors)");
    // A zlib stream starts with two bytes: the low four bits of the first are 8 for deflate, and
    // the pair read as a big-endian number is a multiple of 31. For example 78 9C is 30876, which
    // is 31 * 996.
    const QByteArray head = file.read(2);
    if (head.size() == 2 && (uchar(head[0]) & 0x0f) == 8 && (uchar(head[0]) << 8 | uchar(head[1])) % 31 == 0)
        return path + QStringLiteral(": begins like a compressed UDIF image but has no trailer; it may be truncated");
    constexpr qint64 kTail = 64 * 1024;
    // A file shorter than the tail is searched from its start: for 512 bytes, 512 - 65536 is
    // negative and becomes 0.
    if (!file.seek(std::max<qint64>(0, size - kTail)))
        return path + QStringLiteral(": ") + file.errorString();
    // The markers are looked for at any position, because a cut can fall on any byte and leave
    // them at no fixed distance from the end.
    const QByteArray tail = file.read(kTail);
    if (tail.contains("koly") || tail.contains("<key>resource-fork</key>") || tail.contains("<key>blkx</key>"))
        return path + QStringLiteral(": ends like a UDIF image but has no trailer; it may be truncated");
    return QString();
}

// Set by SIGTERM, SIGINT or SIGHUP: long work stops at its next chunk, a verb stops between its
// steps, and each cleans up after itself.
volatile std::sig_atomic_t stopRequested = 0;

// The handler does nothing but store the flag. Printing, allocating or removing files is not
// allowed at an arbitrary point of the program, so the cleanup is left to the code that polls the
// flag.
void requestStop(int)
{
    stopRequested = 1;
}

void stopOnSignals()
{
    // Zeroed flags mean no SA_RESTART: a read waiting on standard input returns with EINTR instead
    // of resuming. answerLine depends on this to notice a stop while it waits for the user.
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigset_t stopping;
    sigemptyset(&stopping);
    // The same three signals get the handler and are collected in the set that is unblocked below.
    // Unblocking comes last, so a signal already pending meets the handler and not the default
    // action, which would kill the process.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
        sigaddset(&stopping, number);
    }
    // A parent that started us with them blocked could otherwise never stop us.
    ::sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
}

// Stops on a signal and, when asked, prints "progress: N%" lines on standard error as the
// percentage grows.
Udif::Progress progressReporter(bool print)
{
    // Held by shared pointer so that copies of the callback agree on the last percentage printed;
    // expandTo puts copies into two wrappers. Starting at -1 lets 0% be printed.
    auto last = std::make_shared<int>(-1);
    return [print, last](qint64 done, qint64 total) {
        if (print && total > 0) {
            // Multiplied before dividing, since done / total alone would be 0 until the end: 1 of
            // 3 gives 100 / 3 = 33.
            const int percent = int(done * 100 / total);
            if (percent != *last) {
                *last = percent;
                // Printed only when the whole number changes, which limits the output to about a
                // hundred lines however many chunks there are. The flush lets a program reading
                // the pipe see each line at once.
                std::fprintf(stderr, "progress: %d%%\n", percent);
                std::fflush(stderr);
            }
        }
        // False asks the caller to stop. This is answered whether or not printing was asked for,
        // so quiet runs can be cancelled too.
        return stopRequested == 0;
    };
}

// Reads errno, so it must be called before anything else that may change it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A new private file (mode 0600) in folder; empty on failure.
QString privateFile(const QString& folder, const QString& stem)
{
    // mkstemp writes the chosen name over the six X's, so the pattern has to be a modifiable
    // buffer that outlives the call.
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + stem + QStringLiteral("-XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return QString();
    ::close(fd);
    // The empty file stays on disk to hold the name. From here the caller owns it and must remove
    // it, on its failure paths as well.
    return QFile::decodeName(pattern);
}

// A scratch file in a folder for as long as it lives. Where the file system offers unnamed files
// it has no name at all, so not even a kill leaves it behind; elsewhere it is a private file that
// goes with this object.
class ScratchFile
{
public:
    ScratchFile(const QString& folder, const QString& stem)
        : m_folder(folder)
    {
        // Where O_TMPFILE is not supported the open fails and the constructor goes on to the named
        // file. With it, folder only chooses the file system that holds the data.
        m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        struct stat info{};
        // It is reopened by its path, which needs /proc.
        if (m_fd >= 0 && ::stat(QStringLiteral("/proc/self/fd/%1").arg(m_fd).toLatin1().constData(), &info) == 0) {
            // This path works only while m_fd is open, so users must be done with it before the
            // object goes. m_named stays empty, which tells the destructor there is nothing to
            // unlink.
            m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
            return;
        }
        // The unnamed file was made but can't be reached through /proc, so it is given up and a
        // named one takes its place.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_named = m_path = privateFile(folder, stem);
    }
    ~ScratchFile()
    {
        // Closing the last descriptor of an unnamed file also frees its space.
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_named.isEmpty())
            QFile::remove(m_named);
    }
    // A copy would close the same descriptor and remove the same file a second time, while the
    // other object still uses them.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    // Empty when no file could be made.
    QString path() const { return m_path; }
    // For messages: a path such as /proc/self/fd/5 would tell the user nothing about which disk is
    // full.
    QString folder() const { return m_folder; }

private:
    // Is -1 when the file is a named one.
    int m_fd = -1;
    QString m_folder;
    QString m_path;
    // The name to remove at the end. Empty for an unnamed file, or when no file could be made.
    QString m_named;
};

// The result of a conversion, which stops taking bytes once a stop is asked for: the writer then
// fails, and nothing of the result is left.
class StoppableResult : public AtomicFileDevice
{
public:
    using AtomicFileDevice::AtomicFileDevice;

protected:
    // A return of -1 is how a QIODevice reports a failed write, so the writer stops through its
    // ordinary error path. This also covers writers that take no progress callback.
    qint64 writeData(const char* data, qint64 size) override
    {
        if (stopRequested) {
            setErrorString(QStringLiteral("cancelled"));
            return -1;
        }
        return AtomicFileDevice::writeData(data, size);
    }
};

// Verifies the UDIF image and expands it into raw (a file in folder), refusing media larger than
// maxBytes.
bool expandTo(const QString& udif, const QString& raw, const QString& folder, qint64 maxBytes, bool printProgress, QString* error)
{
    // On failure raw may hold part of the media; removing it is up to the caller. attach deletes
    // its shadow, and convert relies on ScratchFile.
    QFile in(udif);
    if (!openImage(in, error))
        return false;
    Udif::Reader reader;
    if (!reader.load(in, error))
        return false;
    // Checked before the chunks are read and before raw is opened, so an oversized image costs
    // neither time nor disk space.
    if (reader.mediaSize() > maxBytes) {
        *error = QStringLiteral("%1 expands to %2 bytes, more than the %3 bytes read here")
                     .arg(udif).arg(reader.mediaSize()).arg(maxBytes);
        return false;
    }
    // Verifying and expanding each read every chunk: each is half of the work shown.
    const Udif::Progress progress = progressReporter(printProgress);
    // With a total of 1000, the end of verifying reports 500, or 50%. In the second half, 200
    // bytes expanded report 500 + 100 = 600, or 60%. Both wrappers share one last percentage, so
    // the number doesn't start again.
    reader.setProgress([progress](qint64 done, qint64 total) { return progress(done / 2, total); });
    if (!reader.verify(error))
        return false;
    reader.setProgress([progress](qint64 done, qint64 total) { return progress(total / 2 + done / 2, total); });
    // Unbuffered, so a full file system is seen at the write that meets it, with its reason.
    QFile outFile(raw);
    if (!outFile.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = outFile.errorString();
        return false;
    }
    if (!reader.expand(outFile, error)) {
        // A cancellation keeps its bare word; other reasons gain the names of the image and the
        // folder. The folder is named because raw may be a /proc path.
        if (*error != QLatin1String("cancelled"))
            *error = QStringLiteral("could not expand %1 into %2: %3").arg(udif, folder, *error);
        return false;
    }
    // The resize fixes the length at the full media size, wherever the last write ended. The fsync
    // brings out write errors the system has put off, while they can still fail the expansion.
    if (!outFile.resize(reader.mediaSize()) || ::fsync(outFile.handle()) != 0) {
        *error = QStringLiteral("could not expand %1 into %2: %3").arg(udif, folder, systemReason());
        return false;
    }
    return true;
}

// Sets fixed modes over a whole tree: 0755 and 0644 when writable, 0555 and 0444 when not. Earlier
// modes are not remembered. Folders stay readable and searchable in both states, so a locked tree
// can be walked again to unlock it.
void setTreeWritable(const QString& folder, bool writable)
{
    // Hidden and System are needed to reach dot files and special entries, which the plain filter
    // leaves out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // chmod follows links, so without this a link in the volume could change the mode of a
        // file outside the tree. Skipping links also keeps the recursion from leaving the tree or
        // looping.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            setTreeWritable(entry.filePath(), writable);
        ::chmod(QFile::encodeName(entry.filePath()).constData(),
                entry.isDir() ? (writable ? 0755 : 0555) : (writable ? 0644 : 0444));
    }
    ::chmod(QFile::encodeName(folder).constData(), writable ? 0755 : 0555);
}

int create(const QStringList& args)
{
    // -zeroImage is accepted but changes nothing: a file extended by ftruncate reads as zeros
    // anyway.
    const Arguments a = parse(args, {QStringLiteral("-megabytes"), QStringLiteral("-layout")}, {QStringLiteral("-zeroImage")});
    if (!a.error.isEmpty() || a.operands.size() != 1 || !a.values.contains(QStringLiteral("-megabytes")))
        return a.error.isEmpty() ? usage() : failWith(a.error);
    if (a.values.value(QStringLiteral("-layout"), QStringLiteral("NONE")) != QLatin1String("NONE"))
        return failWith(QStringLiteral("only the layout NONE is made"));
    bool ok = false;
    // Read in the C locale, so "1.5" means the same whatever the user's language settings are.
    const double megabytes = QLocale::c().toDouble(a.values.value(QStringLiteral("-megabytes")), &ok);
    // Written as a negation so that NaN is refused too; "megabytes <= 0" would be false for it.
    // Infinity passes here and is caught by the size limit below.
    if (!ok || !(megabytes > 0))
        return failWith(QStringLiteral("invalid size"));
    const double bytes = megabytes * 1048576.0;
    if (bytes > double(HfsVolume::kMaxBytes))
        return failWith(QStringLiteral("HFS volumes are limited to 2 GB"));
    // Rounds up to whole sectors: 0.0001 MB is 104.8576 bytes, and (104.8576 + 511) / 512 = 1.2
    // gives 1 sector. A size of 1.5 MB is exactly 3072 sectors and gains none.
    const qint64 sectors = qint64((bytes + Udif::kSectorSize - 1) / Udif::kSectorSize);
    const QString path = a.operands.first();
    // O_EXCL makes the call fail if the name exists, even as a dangling link, so an existing file
    // is not overwritten. It also means the file removed on a later failure is one made here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failWith(QStringLiteral("could not create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const bool sized = ::ftruncate(fd, sectors * Udif::kSectorSize) == 0;
    // Saved at once, because close may change errno before the message is built.
    const int sizeError = errno;
    ::close(fd);
    if (!sized) {
        QFile::remove(path);
        return failWith(QStringLiteral("could not size %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(sizeError))));
    }
    out() << "created: " << QFileInfo(path).absoluteFilePath() << Qt::endl;
    return 0;
}

// One line of standard input, read so that a stop ends the wait (a stream would wait on).
QString answerLine()
{
    QByteArray line;
    char c = 0;
    // The limit bounds memory when the input has no newline. The flag is tested again before each
    // byte.
    while (!stopRequested && line.size() < 4096) {
        // Reads a byte at a time so that nothing after the newline is taken from the input.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // Back to the loop condition, which ends the wait if the signal was a stop and reads on if
        // it was another.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line.append(c);
    }
    // After a stop a "Y" already typed is thrown away, so a cancelled question can't count as
    // consent. At end of input the text so far is returned, possibly empty.
    return stopRequested ? QString() : QString::fromLocal8Bit(line);
}

// Shows the licence the image carries and waits for the answer on standard input. The text goes
// to standard output, the question to standard error, so a program driving us knows the text is
// complete when the question arrives.
bool agreedToLicence(const ResourceFork& resources)
{
    QString error;
    const std::optional<LicenceResources::Prompt> prompt = LicenceResources::promptFor(resources, QLocale::system(), &error);
    // A licence that can't be shown counts as not accepted, so the image is not attached.
    if (!prompt) {
        failWith(error);
        return false;
    }
    out() << prompt->text << Qt::endl;
    if (!prompt->instructions.isEmpty())
        out() << Qt::endl << prompt->instructions << Qt::endl;
    out().flush();
    QTextStream err(stderr);
    err << "Agree Y/N? " << Qt::flush;
    // Leading space and case don't matter: " yes" agrees. An empty line, end of input or a stop
    // gives no leading Y and so declines.
    return answerLine().trimmed().startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
}

int attach(const QStringList& args)
{
    const Arguments a = parse(args, {}, {QStringLiteral("-nomount"), QStringLiteral("-progress")});
    if (!a.error.isEmpty() || a.operands.size() != 1)
        return a.error.isEmpty() ? usage() : failWith(a.error);
    const QFileInfo info(a.operands.first());
    if (!info.isFile())
        return failWith(QStringLiteral("%1 is not an image file").arg(info.filePath()));
    ImageRegistry registry;
    // Both this lookup and the image stored below use the absolute path, so the same image given
    // by a relative path is still found.
    if (std::optional<Attachment> already = registry.findImage(info.absoluteFilePath()))
        return failWith(QStringLiteral("%1 is already attached as %2").arg(info.filePath(), already->device()));

    Attachment attachment;
    attachment.image = info.absoluteFilePath();
    QString error;
    // Read before any expansion, so the licence question comes before the long work and a refusal
    // leaves nothing to undo.
    const std::optional<ResourceFork> resources = ImageResources::all(attachment.image, &error);
    if (!resources)
        return failWith(QStringLiteral("%1: %2").arg(info.filePath(), error));
    if (LicenceResources::hasAgreement(*resources) && !agreedToLicence(*resources)) {
        if (stopRequested)
            return failWith(QStringLiteral("%1: cancelled").arg(info.filePath()));
        return failWith(QStringLiteral("the licence agreement was not accepted; %1 is not attached").arg(info.filePath()));
    }
    if (isUdifFile(attachment.image)) {
        // Changes could only reach the expanded copy, not the compressed image, so the attachment
        // is read-only. The shadow is that copy; it outlives this process, and eject removes it.
        attachment.readOnly = true;
        attachment.shadow = privateFile(registry.folder(), QStringLiteral("shadow"));
        // The volume inside can be no larger than HFS allows.
        if (attachment.shadow.isEmpty()
            || !expandTo(attachment.image, attachment.shadow, registry.folder(), HfsVolume::kMaxBytes, a.flags.contains(QStringLiteral("-progress")), &error)) {
            // undo isn't defined yet at this point, so the partial shadow is removed here.
            if (!attachment.shadow.isEmpty())
                QFile::remove(attachment.shadow);
            // privateFile gives no reason when it fails, hence the general text.
            return failWith(error.isEmpty() ? QStringLiteral("could not expand the image") : error);
        }
    } else if (QFile raw(attachment.image); !BoundedFile::open(raw, HfsVolume::kMaxBytes, &error)) {
        return failWith(error);
    } else {
        // An image the atomic writer would refuse to replace is never written back.
        attachment.readOnly = AtomicFile::isProtected(attachment.image);
    }
    // Captures by reference and acts on the fields set at the time of the call, so each step must
    // record what it made as soon as it exists, and not before. The tree is made writable first
    // because entries can't be removed from a read-only folder.
    auto undo = [&] {
        if (!attachment.shadow.isEmpty())
            QFile::remove(attachment.shadow);
        if (!attachment.mountPoint.isEmpty()) {
            setTreeWritable(attachment.mountPoint, true);
            QDir(attachment.mountPoint).removeRecursively();
        }
    };

    // Between its steps: what was made so far goes, and nothing is attached.
    auto stopped = [&] {
        if (!stopRequested)
            return false;
        undo();
        failWith(QStringLiteral("%1: cancelled").arg(info.filePath()));
        return true;
    };
    // Catches a stop that came after the expansion's last chunk, before any folder is made.
    if (stopped())
        return 1;
    if (!a.flags.contains(QStringLiteral("-nomount"))) {
        bool locked = false;
        const std::optional<QString> name = HfsVolume::volumeName(attachment.rawImage(), &error, &locked);
        if (!name) {
            undo();
            return failWith(error);
        }
        // A volume marked as locked is read-only even if its image file could be written, so eject
        // will discard the folder instead of writing it back.
        attachment.readOnly = attachment.readOnly || locked;
        attachment.volumeName = *name;
        // A slash can't be part of a file name here, so a volume called "A/B" gets the folder
        // "A:B". volumeName keeps the original.
        QString folderName = QString(*name).replace(QLatin1Char('/'), QLatin1Char(':'));
        // These names would point to the Volumes folder itself or its parent.
        if (folderName.isEmpty() || folderName == QLatin1String(".") || folderName == QLatin1String(".."))
            folderName = QStringLiteral("Untitled");
        const QString volumes = QDir::homePath() + QStringLiteral("/Volumes");
        QDir().mkpath(volumes);
        QString mountPoint = volumes + QLatin1Char('/') + folderName;
        // exists() follows links and is false for a dangling one, hence the second test. With
        // "Disk" and "Disk 1" taken, the result is "Disk 2".
        for (int n = 1; QFileInfo::exists(mountPoint) || QFileInfo(mountPoint).isSymLink(); ++n)
            mountPoint = volumes + QLatin1Char('/') + folderName + QStringLiteral(" %1").arg(n);
        // mkdir fails if the folder has appeared since the search, so two attachments don't end up
        // sharing one.
        if (!QDir().mkdir(mountPoint)) {
            undo();
            return failWith(QStringLiteral("could not make %1").arg(mountPoint));
        }
        // Recorded only after mkdir succeeded: undo deletes this folder with its contents, and a
        // name set earlier could be somebody else's.
        attachment.mountPoint = mountPoint;
        const bool extracted = HfsVolume::extract(attachment.rawImage(), mountPoint, &error);
        // Asked before looking at extracted, so an extraction cut short by a signal is reported as
        // cancelled and not as a damaged volume.
        if (stopped())
            return 1;
        if (!extracted) {
            undo();
            return failWith(error);
        }
        // Has to follow the extraction, which could not create files in a read-only folder.
        if (attachment.readOnly)
            setTreeWritable(mountPoint, false);
    }
    // Registered last, so the registry doesn't list an attachment whose shadow or folder is
    // incomplete. Numbers start above 0, which stands for failure.
    const int number = registry.add(attachment, &error);
    if (number == 0) {
        undo();
        return failWith(error);
    }
    // The device comes on the first line and the mount point, if there is one, on the second.
    out() << "/dev/disk" << number << Qt::endl;
    if (!attachment.mountPoint.isEmpty())
        out() << attachment.mountPoint << Qt::endl;
    return 0;
}

int format(const QStringList& args)
{
    const Arguments a = parse(args, {QStringLiteral("-v")}, {});
    if (!a.error.isEmpty() || a.operands.size() != 1 || !a.values.contains(QStringLiteral("-v")))
        return a.error.isEmpty() ? usage() : failWith(a.error);
    ImageRegistry registry;
    // Only devices in the registry are found, so the name of a real disk in the system is refused.
    const std::optional<Attachment> attachment = registry.find(a.operands.first());
    if (!attachment)
        return failWith(QStringLiteral("%1 is not an image attached by diskimage; refused").arg(a.operands.first()));
    // Expanded UDIF images are refused here, being attached read-only. A mounted image is refused
    // because its folder holds the old volume's files, which eject would write over the new one.
    if (attachment->readOnly || !attachment->mountPoint.isEmpty())
        return failWith(QStringLiteral("%1 is read-only or mounted").arg(attachment->device()));
    QString error;
    if (!HfsVolume::format(attachment->rawImage(), a.values.value(QStringLiteral("-v")), &error))
        return failWith(error);
    out() << "formatted " << attachment->device() << " as HFS volume \"" << a.values.value(QStringLiteral("-v")) << '"' << Qt::endl;
    return 0;
}

int eject(const QStringList& args)
{
    const Arguments a = parse(args, {}, {QStringLiteral("-force")});
    if (!a.error.isEmpty() || a.operands.size() != 1)
        return a.error.isEmpty() ? usage() : failWith(a.error);
    const bool force = a.flags.contains(QStringLiteral("-force"));
    ImageRegistry registry;
    const std::optional<Attachment> attachment = registry.find(a.operands.first());
    if (!attachment)
        return failWith(QStringLiteral("%1 is not an image attached by diskimage; refused").arg(a.operands.first()));
    const QString mountPoint = attachment->mountPoint;
    bool keepFolder = false;
    // If the folder has already been deleted there is nothing to write back; the image stays as it
    // is and the eject goes on.
    if (!mountPoint.isEmpty() && QFileInfo(mountPoint).isDir()) {
        if (attachment->readOnly) {
            // Nothing is written back. The modes are restored only so that the folder can be
            // deleted.
            setTreeWritable(mountPoint, true);
        } else {
            QString error;
            // Writing to the image itself is right here: an attachment with a shadow is read-only
            // and takes the other branch. Without -force a failure returns before anything is
            // removed, so the eject can be tried again.
            if (!HfsVolume::writeBack(attachment->image, mountPoint, &error)) {
                // The folder keeps the user's files whatever happens.
                if (!force)
                    return failWith(QStringLiteral("could not write %1 back into the image: %2").arg(mountPoint, error));
                // With -force the device goes although the image lacks the latest changes; the
                // folder is then their only copy and must not be deleted below.
                keepFolder = true;
                out() << "kept " << mountPoint << ": " << error << Qt::endl;
            }
        }
        if (!keepFolder && !QDir(mountPoint).removeRecursively())
            out() << "could not remove " << mountPoint << Qt::endl;
    }
    if (!attachment->shadow.isEmpty())
        QFile::remove(attachment->shadow);
    // Removed after the write-back and the cleanup, so a failed write-back leaves the attachment
    // listed.
    registry.remove(attachment->number);
    out() << "\"" << attachment->device() << "\" ejected." << Qt::endl;
    return 0;
}

int info(const QStringList& args)
{
    if (!args.isEmpty())
        return usage();
    // Tab-separated fields, one attachment a line; the third is empty when the image is not
    // mounted.
    for (const Attachment& a : ImageRegistry().list())
        out() << a.device() << '\t' << a.image << '\t' << a.mountPoint << Qt::endl;
    return 0;
}

bool copyRaw(QFile& in, QIODevice& outDevice, QString* error)
{
    QByteArray buffer;
    for (;;) {
        if (stopRequested) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        buffer = in.read(1 << 20);
        // An empty read means either the end or an error, and atEnd tells them apart. The comma
        // expression stores the reason and yields false.
        if (buffer.isEmpty())
            return in.atEnd() || (*error = in.errorString(), false);
        // A short write counts as a failure, since the rest of the buffer would otherwise be
        // missing from the result.
        if (outDevice.write(buffer) != buffer.size()) {
            *error = outDevice.errorString();
            return false;
        }
    }
}

int convert(const QStringList& args)
{
    const Arguments a = parse(args, {QStringLiteral("-format"), QStringLiteral("-o")}, {});
    if (!a.error.isEmpty() || a.operands.size() != 1 || !a.values.contains(QStringLiteral("-format"))
        || !a.values.contains(QStringLiteral("-o")))
        return a.error.isEmpty() ? usage() : failWith(a.error);
    const QString formatName = a.values.value(QStringLiteral("-format"));
    static const QStringList formats = {QStringLiteral("UDRW"), QStringLiteral("UDCO"), QStringLiteral("RdWr"), QStringLiteral("ROCo")};
    if (!formats.contains(formatName))
        return failWith(QStringLiteral("unknown format %1").arg(formatName));
    // Decides the suffix: "-o disk" becomes disk.dmg for UDRW and UDCO, and disk.img for RdWr and
    // ROCo.
    const bool udif = formatName.startsWith(QLatin1String("UD"));
    const QString output = a.values.value(QStringLiteral("-o")) + (udif ? QStringLiteral(".dmg") : QStringLiteral(".img"));
    if (QFileInfo::exists(output) || QFileInfo(output).isSymLink())
        return failWith(QStringLiteral("%1 already exists").arg(output));
    // The image is new, so a companion of its name is an earlier image's and must not be adopted.
    const QString staleCompanion = AppleDouble::companionPath(output);
    // The link test also finds a dangling link, which exists() reports as absent.
    if ((QFileInfo::exists(staleCompanion) || QFileInfo(staleCompanion).isSymLink()) && !QFile::remove(staleCompanion))
        return failWith(QStringLiteral("could not remove the leftover %1").arg(staleCompanion));

    QString source = a.operands.first();
    if (!QFileInfo(source).isFile())
        return failWith(QStringLiteral("%1 is not an image file").arg(source));
    QString error;
    // Declared at this level, and before the input file, so that the scratch file outlives the
    // reading done through its path.
    std::optional<ScratchFile> expanded;
    if (isUdifFile(source)) {
        // Beside the result, which needs room of the same order.
        expanded.emplace(QFileInfo(output).absolutePath(), QStringLiteral(".diskimage-expand"));
        if (expanded->path().isEmpty() || !expandTo(source, expanded->path(), expanded->folder(), Udif::kMaxMediaBytes, false, &error)) {
            if (stopRequested)
                return failWith(QStringLiteral("%1: cancelled").arg(output));
            return failWith(error.isEmpty() ? QStringLiteral("could not expand the image") : error);
        }
        // From here both kinds of input are raw sectors, so the writers below need not know what
        // the source was.
        source = expanded->path();
    } else if (const QString why = notRawBecause(source); !why.isEmpty()) {
        return failWith(why);
    }
    QFile in(source);
    const bool opened = openImage(in, &error);
    // The size of the raw media. For a UDIF source this is the expanded size, and the savings are
    // reckoned from it.
    const qint64 inputSize = in.size();
    StoppableResult result(output);
    bool ok = opened && result.open(QIODevice::WriteOnly);
    if (opened && !ok)
        error = result.errorString();
    if (ok) {
        if (udif) {
            Udif::WriteOptions options;
            // True for UDCO, false for UDRW.
            options.compress = formatName != QLatin1String("UDRW");
            ok = Udif::write(in, inputSize, result, options, &error);
        } else if (formatName == QLatin1String("ROCo")) {
            // ROCo is written as UDIF with the default options, though its suffix is .img. Only
            // RdWr falls through to the plain copy.
            ok = Udif::write(in, inputSize, result, Udif::WriteOptions(), &error);
        } else {
            ok = copyRaw(in, result, &error);
        }
    }
    // A stop asked for after the last chunk still leaves the folder as it was.
    if (ok && stopRequested)
        ok = false;
    if (ok && !result.commit()) {
        ok = false;
        error = result.errorString();
    }
    if (!ok) {
        if (stopRequested)
            return failWith(QStringLiteral("%1: cancelled").arg(output));
        return failWith(QStringLiteral("could not write %1: %2").arg(output, error));
    }
    const qint64 outputSize = QFileInfo(output).size();
    // 1000000 bytes written as 250000 save 75.0%. A result larger than its input gives a negative
    // figure, and an empty input gives 0 instead of a division by zero.
    double savings = inputSize > 0 ? (1.0 - double(outputSize) / double(inputSize)) * 100.0 : 0.0;
    // Rounded as shown, and never "-0.0": a saving that rounds to nothing is 0.0.
    savings = std::round(savings * 10.0) / 10.0;
    // Negative zero compares equal to 0.0, so the assignment drops its sign. From 1000000 bytes to
    // 1000100 the saving is -0.01%, which rounds to -0.0 and is shown as 0.0.
    if (savings == 0.0)
        savings = 0.0;
    char line[128];
    out() << "created: " << QFileInfo(output).absoluteFilePath() << Qt::endl;
    std::snprintf(line, sizeof line, "File size: %lld bytes\n", static_cast<long long>(outputSize));
    out() << line;
    std::snprintf(line, sizeof line, "Savings %.1f%%\n", savings);
    out() << line;
    out().flush();
    return 0;
}

int verify(const QStringList& args)
{
    const Arguments a = parse(args, {}, {QStringLiteral("-progress")});
    if (!a.error.isEmpty() || a.operands.size() != 1)
        return a.error.isEmpty() ? usage() : failWith(a.error);
    const QString path = a.operands.first();
    if (!QFileInfo(path).isFile())
        return failWith(QStringLiteral("%1 is not an image file").arg(path));
    QFile file(path);
    QString openError;
    if (!openImage(file, &openError))
        return failWith(openError);
    Udif::Reader reader;
    // Unlike in expandTo, verifying is the whole of the work, so the percentage is not halved.
    reader.setProgress(progressReporter(a.flags.contains(QStringLiteral("-progress"))));
    QString error;
    if (!reader.load(file, &error) || !reader.verify(&error))
        return failWith(QStringLiteral("%1: %2").arg(path, error));
    out() << path << ": checksums verified (" << reader.partitions().size() << " partition(s), "
          << reader.sectorCount() << " sectors)" << Qt::endl;
    return 0;
}

int unflatten(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    const QString image = args.first();
    QFile file(image);
    Udif::Reader reader;
    QString error;
    if (!openImage(file, &error))
        return failWith(error);
    if (!reader.load(file, &error))
        return failWith(QStringLiteral("%1: %2").arg(image, error));
    // Closed before replaceResourceFork changes the image by its path.
    file.close();
    std::optional<ResourceFork> moved = ImageResources::flattened(reader, &error);
    std::optional<ResourceFork> companion = ImageResources::companion(image, &error);
    if (!moved || !companion)
        return failWith(QStringLiteral("%1: %2").arg(image, error));
    // Returns before anything is written, so neither the image nor a companion already there is
    // touched. This counts as success.
    if (moved->isEmpty()) {
        out() << "nothing to unflatten in " << image << Qt::endl;
        return 0;
    }
    // What is already in the companion takes part in the merge, so writing it back doesn't simply
    // replace it with the image's resources.
    companion->merge(*moved);
    // The companion is complete before the image lets go of its copy.
    if (!ImageResources::writeCompanion(image, *companion, &error) || !Udif::replaceResourceFork(image, QVariantMap(), &error))
        return failWith(QStringLiteral("%1: %2").arg(image, error));
    out() << "unflattened " << image << Qt::endl;
    return 0;
}

int flatten(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    const QString image = args.first();
    QFile file(image);
    Udif::Reader reader;
    QString error;
    if (!openImage(file, &error))
        return failWith(error);
    if (!reader.load(file, &error))
        return failWith(QStringLiteral("%1: %2").arg(image, error));
    file.close();
    const QString companionPath = AppleDouble::companionPath(image);
    // The mirror of unflatten: no companion means no work and success. A dangling link counts as
    // present and goes on to the reading below.
    if (!QFileInfo::exists(companionPath) && !QFileInfo(companionPath).isSymLink()) {
        out() << "nothing to flatten in " << image << Qt::endl;
        return 0;
    }
    std::optional<ResourceFork> resources = ImageResources::flattened(reader, &error);
    const std::optional<ResourceFork> companion = ImageResources::companion(image, &error);
    if (!resources || !companion)
        return failWith(QStringLiteral("%1: %2").arg(image, error));
    // Merged in the opposite direction to unflatten: the companion goes into the image's own
    // resources.
    resources->merge(*companion);
    if (!Udif::replaceResourceFork(image, resources->toPropertyList(), &error))
        return failWith(QStringLiteral("%1: %2").arg(image, error));
    // Last, so that the image holds the resources before their other copy goes. If the removal
    // fails the status is 1, although the image has already been updated.
    if (!QFile::remove(companionPath))
        return failWith(QStringLiteral("could not remove %1").arg(companionPath));
    out() << "flattened " << image << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Must come after QCoreApplication, which on Unix adopts the locale of the environment.
    // Without it the snprintf in convert could write "75,0" for 75.0 where the decimal sign is a
    // comma.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString verb = args.takeFirst();
    // Whatever the verb, a stop leaves no file of its making behind.
    stopOnSignals();
    if (verb == QLatin1String("create"))
        return create(args);
    if (verb == QLatin1String("attach"))
        return attach(args);
    if (verb == QLatin1String("format"))
        return format(args);
    if (verb == QLatin1String("eject"))
        return eject(args);
    if (verb == QLatin1String("info"))
        return info(args);
    if (verb == QLatin1String("convert"))
        return convert(args);
    if (verb == QLatin1String("verify"))
        return verify(args);
    if (verb == QLatin1String("unflatten"))
        return unflatten(args);
    if (verb == QLatin1String("flatten"))
        return flatten(args);
    return usage();
}
