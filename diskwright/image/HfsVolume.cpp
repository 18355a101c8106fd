#include "HfsVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

namespace HfsVolume {

namespace {

constexpr int kMaxDepth = 64;
constexpr int kToolTimeoutMs = 10 * 60 * 1000;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

struct Run
{
    bool ok = false;
    QByteArray out;
    QString error;
};

// hfsutils keeps the current volume in ~/.hcwd; every call names its paths absolutely.
Run hfs(const QString& tool, const QStringList& arguments)
{
    Run run;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        run.error = QStringLiteral("%1 is not installed (Debian package hfsutils)").arg(tool);
        return run;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted() || !process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.error = QStringLiteral("%1 did not finish").arg(tool);
        return run;
    }
    run.out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError().trimmed();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok)
        run.error = err.isEmpty() ? QStringLiteral("%1 failed").arg(tool) : QString::fromLocal8Bit(err);
    return run;
}

QString hfsPath(const QString& folder, const QString& name)
{
    return folder + name;
}

QStringList lines(const QByteArray& out)
{
    QStringList result = QString::fromLocal8Bit(out).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

bool extractFolder(const QString& hfsFolder, const QString& folder, int depth, QString* error)
{
    if (depth > kMaxDepth)
        return fail(error, QStringLiteral("folders nested too deep"));
    // hls -F marks folders with a trailing ":"; a plain listing tells such a mark from a name.
    const Run plain = hfs(QStringLiteral("hls"), {QStringLiteral("-1"), QStringLiteral("-a"), hfsFolder});
    const Run marked = hfs(QStringLiteral("hls"), {QStringLiteral("-1"), QStringLiteral("-a"), QStringLiteral("-F"), hfsFolder});
    if (!plain.ok || !marked.ok)
        return fail(error, plain.ok ? marked.error : plain.error);
    const QStringList names = lines(plain.out);
    const QStringList markedNames = lines(marked.out);
    if (names.size() != markedNames.size())
        return fail(error, QStringLiteral("could not list %1").arg(hfsFolder));
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
            return fail(error, QStringLiteral("a name on the volume cannot be a file name here: %1").arg(name));
        const QString local = folder + QLatin1Char('/') + name;
        if (markedNames[i] == name + QLatin1Char(':')) {
            if (!QDir().mkdir(local))
                return fail(error, QStringLiteral("could not make %1").arg(local));
            if (!extractFolder(hfsPath(hfsFolder, name) + QLatin1Char(':'), local, depth + 1, error))
                return false;
        } else {
            const Run copy = hfs(QStringLiteral("hcopy"), {QStringLiteral("-r"), hfsPath(hfsFolder, name), local});
            if (!copy.ok)
                return fail(error, copy.error);
        }
    }
    return true;
}

bool fillFolder(const QString& folder, const QString& hfsFolder, int depth, QString* error)
{
    if (depth > kMaxDepth)
        return fail(error, QStringLiteral("folders nested too deep"));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!isValidFileName(name))
            return fail(error, QStringLiteral("\"%1\" cannot be stored on an HFS volume (at most 31 characters, no \":\")").arg(name));
        if (entry.isSymLink())
            return fail(error, QStringLiteral("\"%1\" is a symbolic link, which an HFS volume cannot hold").arg(name));
        const QString target = hfsPath(hfsFolder, name);
        if (entry.isDir()) {
            const Run made = hfs(QStringLiteral("hmkdir"), {target});
            if (!made.ok)
                return fail(error, made.error);
            if (!fillFolder(entry.filePath(), target + QLatin1Char(':'), depth + 1, error))
                return false;
        } else if (entry.isFile()) {
            const Run copy = hfs(QStringLiteral("hcopy"), {QStringLiteral("-r"), entry.filePath(), target});
            if (!copy.ok)
                return fail(error, QStringLiteral("\"%1\" could not be copied: %2").arg(name, copy.error));
        } else {
            return fail(error, QStringLiteral("\"%1\" is not a file or folder").arg(name));
        }
    }
    return true;
}

// The volume is mounted (in hfsutils' sense) for the life of this object.
class Mounted
{
public:
    explicit Mounted(const QString& image) { m_run = hfs(QStringLiteral("hmount"), {image}); }
    ~Mounted()
    {
        if (m_run.ok)
            hfs(QStringLiteral("humount"), {});
    }
    const Run& run() const { return m_run; }

private:
    Run m_run;
};

} // namespace

bool isValidVolumeName(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    return !bytes.isEmpty() && bytes.size() <= kMaxVolumeName && !bytes.contains(':') && !bytes.contains('/')
        && !bytes.contains('\0');
}

bool isValidFileName(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return !bytes.isEmpty() && bytes.size() <= kMaxFileName && !bytes.contains(':') && !bytes.contains('\0');
}

bool format(const QString& image, const QString& name, QString* error)
{
    if (!isValidVolumeName(name))
        return fail(error, QStringLiteral("invalid volume name (1 to 27 characters, no \":\" or \"/\")"));
    if (QFileInfo(image).size() > kMaxBytes)
        return fail(error, QStringLiteral("HFS volumes are limited to 2 GB"));
    const Run run = hfs(QStringLiteral("hformat"), {QStringLiteral("-l"), name, image});
    if (!run.ok)
        return fail(error, run.error);
    hfs(QStringLiteral("humount"), {});
    return true;
}

std::optional<QString> volumeName(const QString& image, QString* error)
{
    Mounted mounted(image);
    if (!mounted.run().ok) {
        fail(error, mounted.run().error);
        return std::nullopt;
    }
    for (const QString& line : lines(mounted.run().out)) {
        static const QString marker = QStringLiteral("Volume name is \"");
        if (line.startsWith(marker) && line.endsWith(QLatin1Char('"')) && line.size() > marker.size())
            return line.mid(marker.size(), line.size() - marker.size() - 1);
    }
    fail(error, QStringLiteral("not an HFS volume"));
    return std::nullopt;
}

bool extract(const QString& image, const QString& folder, QString* error)
{
    Mounted mounted(image);
    if (!mounted.run().ok)
        return fail(error, mounted.run().error);
    return extractFolder(QStringLiteral(":"), folder, 0, error);
}

bool rebuild(const QString& image, const QString& name, const QString& folder, QString* error)
{
    const QFileInfo info(image);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.diskimage-XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fail(error, QStringLiteral("could not make a file beside %1").arg(image));
    const QString fresh = QFile::decodeName(pattern);
    const bool sized = ::ftruncate(fd, info.size()) == 0;
    ::close(fd);
    bool ok = sized && format(fresh, name, error);
    if (!sized)
        fail(error, QStringLiteral("could not size the new volume"));
    if (ok) {
        Mounted mounted(fresh);
        ok = mounted.run().ok ? fillFolder(folder, QStringLiteral(":"), 0, error) : fail(error, mounted.run().error);
    }
    if (ok && ::rename(pattern.constData(), QFile::encodeName(image).constData()) != 0)
        ok = fail(error, QStringLiteral("could not replace %1").arg(image));
    if (!ok)
        QFile::remove(fresh);
    return ok;
}

} // namespace HfsVolume
