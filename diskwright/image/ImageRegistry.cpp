/*
 * Keeps a table of attachments as JSON files, one per number, so separate processes can share it
 * through the folder alone. A number is taken for as long as its file exists: add claims one by
 * creating the file, update replaces the contents, and remove frees it. Lookups hold nothing in
 * memory; they go back to disk through load, which checks the range and drops entries without an
 * image path.
 */
#include "ImageRegistry.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

constexpr int kMaxDevices = 99;

QByteArray encode(const Attachment& a)
{
    QJsonObject o;
    o.insert(QStringLiteral("image"), a.image);
    o.insert(QStringLiteral("shadow"), a.shadow);
    o.insert(QStringLiteral("mountPoint"), a.mountPoint);
    o.insert(QStringLiteral("volumeName"), a.volumeName);
    o.insert(QStringLiteral("readOnly"), a.readOnly);
    return QJsonDocument(o).toJson();
}

} // namespace

ImageRegistry::ImageRegistry(const QString& folder)
    : m_folder(folder)
{
    if (m_folder.isEmpty()) {
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
            runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        m_folder = runtime + QStringLiteral("/diskimage");
    }
    // mkpath also succeeds on a folder that is already there, and the mode is set on every
    // construction, so it applies to an older folder as well.
    QDir().mkpath(m_folder);
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
}

// "/dev/disk12" gives 12, while "/dev/disk0", "/dev/disk07" and "/dev/disk100" give 0, which load
// and remove reject as out of range.
int ImageRegistry::deviceNumber(const QString& device)
{
    static const QRegularExpression pattern(QStringLiteral("^/dev/disk([1-9][0-9]?)$"));
    const QRegularExpressionMatch match = pattern.match(device);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString ImageRegistry::entryPath(int number) const
{
    return m_folder + QStringLiteral("/disk%1.json").arg(number);
}

int ImageRegistry::add(Attachment attachment, QString* error)
{
    for (int n = 1; n <= kMaxDevices; ++n) {
        QFile file(entryPath(n));
        // NewOnly makes the open fail when the file exists, so testing a number and claiming it
        // are one step and two processes can't both take it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        attachment.number = n;
        const QByteArray bytes = encode(attachment);
        // A full disk shows at the flush; the reason is taken before the removal clears it.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            // Left in place, the incomplete entry would keep number n taken.
            file.remove();
            if (error)
                *error = reason;
            return 0;
        }
        return n;
    }
    if (error)
        *error = QStringLiteral("no free device");
    return 0;
}

bool ImageRegistry::update(const Attachment& attachment, QString* error)
{
    return AtomicFile::writeFile(entryPath(attachment.number), encode(attachment), error);
}

std::optional<Attachment> ImageRegistry::load(int number) const
{
    if (number < 1 || number > kMaxDevices)
        return std::nullopt;
    const std::optional<QByteArray> bytes = BoundedFile::read(entryPath(number), 1 << 16);
    if (!bytes)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    Attachment a;
    a.number = number;
    a.image = o.value(QStringLiteral("image")).toString();
    a.shadow = o.value(QStringLiteral("shadow")).toString();
    a.mountPoint = o.value(QStringLiteral("mountPoint")).toString();
    a.volumeName = o.value(QStringLiteral("volumeName")).toString();
    a.readOnly = o.value(QStringLiteral("readOnly")).toBool();
    // The image path is the one required field. Text that isn't a JSON object parses to an empty
    // object, so a damaged or not yet written entry ends here as not attached.
    if (a.image.isEmpty())
        return std::nullopt;
    return a;
}

std::optional<Attachment> ImageRegistry::find(const QString& device) const
{
    return load(deviceNumber(device));
}

std::optional<Attachment> ImageRegistry::findImage(const QString& imagePath) const
{
    const QString wanted = QFileInfo(imagePath).absoluteFilePath();
    // list runs in number order, so an image attached twice is found under its lower number.
    for (const Attachment& a : list())
        if (QFileInfo(a.image).absoluteFilePath() == wanted)
            return a;
    return std::nullopt;
}

bool ImageRegistry::remove(int number)
{
    return number >= 1 && number <= kMaxDevices && QFile::remove(entryPath(number));
}

QList<Attachment> ImageRegistry::list() const
{
    QList<Attachment> all;
    for (int n = 1; n <= kMaxDevices; ++n)
        if (std::optional<Attachment> a = load(n))
            all.append(*a);
    return all;
}
