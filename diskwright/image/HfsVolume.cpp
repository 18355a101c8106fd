#include "HfsVolume.h"

#include "HfsNameOrder.h"
#include "MacRoman.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Names travel as Mac OS Roman bytes, which are not text in the locale's encoding, so the tools
// are started with byte arguments rather than through QProcess.
Run spawnTool(const QString& tool, const QList<QByteArray>& arguments, const QByteArray& home)
{
    Run run;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        run.error = QStringLiteral("%1 is not installed (Debian package hfsutils)").arg(tool);
        return run;
    }
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> argvBytes{path};
    argvBytes.append(arguments);
    std::vector<char*> argv;
    for (QByteArray& a : argvBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    QList<QByteArray> envBytes;
    for (char** e = environ; e && *e; ++e)
        if (qstrncmp(*e, "HOME=", 5) != 0)
            envBytes.append(QByteArray(*e));
    envBytes.append("HOME=" + home);
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        run.error = QStringLiteral("%1 could not start").arg(tool);
        return run;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        run.error = QStringLiteral("%1 could not start").arg(tool);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        run.error = QStringLiteral("%1 could not start").arg(tool);
        return run;
    }

    QByteArray err;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&run.out, &err};
    int open = 2;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    while (open > 0) {
        const qint64 left = kToolTimeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        const int ready = ::poll(fds, 2, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, got);
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        run.error = QStringLiteral("%1 did not finish").arg(tool);
        return run;
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) {
        err = err.trimmed();
        run.error = err.isEmpty() ? QStringLiteral("%1 failed").arg(tool) : MacRoman::decode(err);
    }
    return run;
}

// One use of hfsutils: a private HOME (so a ~/.hcwd of its own) for as long as it lives.
class Session
{
public:
    Session()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/diskimage-hfs-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            m_home = pattern;
        else
            m_why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Session()
    {
        if (!m_home.isEmpty())
            QDir(QFile::decodeName(m_home)).removeRecursively();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Run run(const QString& tool, const QList<QByteArray>& arguments) const
    {
        if (m_home.isEmpty()) {
            Run failed;
            failed.error = QStringLiteral("could not make a private folder for %1: %2").arg(tool, m_why);
            return failed;
        }
        return spawnTool(tool, arguments, m_home);
    }

private:
    QByteArray m_home;
    QString m_why;
};

// hfsutils expands wildcards in the paths it reads from; a name is matched literally.
QByteArray literal(const QByteArray& path)
{
    QByteArray escaped;
    for (const char c : path) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}' || c == '\\')
            escaped.append('\\');
        escaped.append(c);
    }
    return escaped;
}

QByteArray toHfsName(const QString& linuxName)
{
    QString name = linuxName;
    for (QChar& c : name) {
        if (c == QLatin1Char(':'))
            c = QLatin1Char('/');
    }
    return MacRoman::encode(name).value_or(QByteArray());
}

QString toLinuxName(const QByteArray& hfsName)
{
    return MacRoman::decode(hfsName).replace(QLatin1Char('/'), QLatin1Char(':'));
}

// hls -b writes special bytes as backslash escapes (\n, \\, \216, …); one name per line.
QList<QByteArray> listedNames(const QByteArray& out)
{
    QList<QByteArray> names;
    QByteArray name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char c = out.at(i);
        if (c == '\n') {
            names.append(name);
            name.clear();
            continue;
        }
        if (c != '\\' || i + 1 >= out.size()) {
            name.append(c);
            continue;
        }
        const char next = out.at(++i);
        if (next >= '0' && next <= '7') {
            int value = next - '0';
            for (int digits = 1; digits < 3 && i + 1 < out.size() && out.at(i + 1) >= '0' && out.at(i + 1) <= '7'; ++digits)
                value = value * 8 + (out.at(++i) - '0');
            name.append(char(value));
            continue;
        }
        static const QHash<char, char> escapes = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'},
                                                  {'b', '\b'}, {'f', '\f'}, {'v', '\v'}, {'e', '\x1b'}};
        name.append(escapes.value(next, next));
    }
    if (!name.isEmpty())
        names.append(name);
    return names;
}

std::optional<QString> nameProblem(const QString& name, int limit, bool volume)
{
    if (name.isEmpty())
        return QStringLiteral("a name cannot be empty");
    if (name.contains(QChar(0)))
        return QStringLiteral("a name cannot hold a NUL character");
    if (volume && name.contains(QLatin1Char(':')))
        return QStringLiteral("a volume name cannot hold \u201c:\u201d");
    if (volume && name.contains(QLatin1Char('/')))
        return QStringLiteral("a volume name cannot hold \u201c/\u201d");
    QString missing;
    const std::optional<QByteArray> bytes = MacRoman::encode(name, &missing);
    if (!bytes) {
        const char32_t code = missing.size() == 2 ? QChar::surrogateToUcs4(missing.at(0), missing.at(1)) : missing.at(0).unicode();
        return QStringLiteral("Mac OS Roman has no \u201c%1\u201d (U+%2)").arg(missing, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    if (bytes->size() > limit)
        return QStringLiteral("the name takes %1 bytes in Mac OS Roman, and HFS allows %2").arg(bytes->size()).arg(limit);
    return std::nullopt;
}

// Two names the catalog holds as one would become one file, the second copy replacing the first.
QByteArray sameOnHfs(const QString& name)
{
    return HfsNameOrder::key(toHfsName(name));
}

// within: the folder's path below the top, so a refusal names the item where the user finds it.
QString folderProblem(const QString& folder, int depth, const QStringList& skipped = {}, const QString& within = QString())
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    QHash<QByteArray, QString> seen;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (skipped.contains(name))
            continue;
        const QString shown = within + name;
        if (const std::optional<QString> why = fileNameProblem(name))
            return cannotStore(shown, *why);
        if (entry.isSymLink())
            return cannotStore(shown, QStringLiteral("it is a symbolic link, which HFS cannot hold"));
        if (!entry.isDir() && !entry.isFile())
            return cannotStore(shown, QStringLiteral("it is not a file or a folder"));
        const QByteArray key = sameOnHfs(name);
        if (seen.contains(key))
            return cannotStore(shown, QStringLiteral("\u201c%1\u201d in the same folder has the same name there: HFS does not tell most "
                                                     "capital letters from small ones, nor a no-break space from a space")
                                          .arg(seen.value(key)));
        seen.insert(key, name);
        if (entry.isDir()) {
            if (depth >= kMaxDepth)
                return cannotStore(shown, QStringLiteral("folders are nested more than %1 deep").arg(kMaxDepth));
            const QString inner = folderProblem(entry.filePath(), depth + 1, {}, shown + QLatin1Char('/'));
            if (!inner.isEmpty())
                return inner;
        }
    }
    return QString();
}

// Paths on a volume always begin with its name, so no call depends on a current volume.
class Volume
{
public:
    explicit Volume(const Session& session) : m_session(session) {}

    // Mounts an existing volume and learns its name.
    bool mount(const QString& image, QString* error)
    {
        const Run run = m_session.run(QStringLiteral("hmount"), {QFile::encodeName(image)});
        if (!run.ok)
            return fail(error, run.error);
        static const QByteArray marker = QByteArrayLiteral("Volume name is \"");
        static const QByteArray end = QByteArrayLiteral("\"\nVolume was created");
        const qsizetype at = run.out.indexOf(marker);
        const qsizetype stop = at < 0 ? -1 : run.out.indexOf(end, at + marker.size());
        if (stop <= at + marker.size())
            return fail(error, QStringLiteral("not an HFS volume"));
        m_name = run.out.mid(at + marker.size(), stop - at - marker.size());
        return true;
    }
    // Makes a new volume in image and names it.
    bool format(const QString& image, const QByteArray& name, QString* error)
    {
        const Run run = m_session.run(QStringLiteral("hformat"), {QByteArrayLiteral("-l"), name, QFile::encodeName(image)});
        if (!run.ok)
            return fail(error, run.error);
        m_name = name;
        return true;
    }

    QByteArray name() const { return m_name; }
    // The path of an item, as hfsutils names it. Folders are lists of HFS names from the root.
    QByteArray path(const QList<QByteArray>& names) const
    {
        QByteArray p = m_name + ':';
        for (qsizetype i = 0; i < names.size(); ++i)
            p += (i ? ":" : "") + names[i];
        return p;
    }
    Run run(const QString& tool, const QList<QByteArray>& arguments) const { return m_session.run(tool, arguments); }

private:
    const Session& m_session;
    QByteArray m_name;
};

bool extractFolder(const Volume& volume, const QList<QByteArray>& hfsFolder, const QString& folder, int depth, QString* error)
{
    if (depth > kMaxDepth)
        return fail(error, QStringLiteral("folders nested too deep"));
    // hls -F marks folders with a trailing ":"; a plain listing tells such a mark from a name.
    const QByteArray listed = literal(volume.path(hfsFolder));
    const Run plain = volume.run(QStringLiteral("hls"), {QByteArrayLiteral("-1"), QByteArrayLiteral("-a"), QByteArrayLiteral("-b"), listed});
    const Run marked = volume.run(QStringLiteral("hls"), {QByteArrayLiteral("-1"), QByteArrayLiteral("-a"), QByteArrayLiteral("-b"),
                                                          QByteArrayLiteral("-F"), listed});
    if (!plain.ok || !marked.ok)
        return fail(error, plain.ok ? marked.error : plain.error);
    const QList<QByteArray> names = listedNames(plain.out);
    const QList<QByteArray> markedNames = listedNames(marked.out);
    if (names.size() != markedNames.size())
        return fail(error, QStringLiteral("could not list %1").arg(toLinuxName(volume.path(hfsFolder))));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray& hfsName = names[i];
        const QString name = toLinuxName(hfsName);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
            return fail(error, QStringLiteral("a name on the volume cannot be a file name here: %1").arg(name));
        const QString local = folder + QLatin1Char('/') + name;
        QList<QByteArray> item = hfsFolder;
        item.append(hfsName);
        if (markedNames[i] == hfsName + ':') {
            if (!QDir().mkdir(local))
                return fail(error, QStringLiteral("could not make %1").arg(local));
            if (!extractFolder(volume, item, local, depth + 1, error))
                return false;
        } else {
            const Run copy = volume.run(QStringLiteral("hcopy"), {QByteArrayLiteral("-r"), literal(volume.path(item)), QFile::encodeName(local)});
            if (!copy.ok)
                return fail(error, copy.error);
        }
    }
    return true;
}

bool fillFolder(const Volume& volume, const QString& folder, const QList<QByteArray>& hfsFolder, int depth, QString* error)
{
    if (depth > kMaxDepth)
        return fail(error, QStringLiteral("folders nested too deep"));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (const std::optional<QString> why = fileNameProblem(name))
            return fail(error, cannotStore(name, *why));
        QList<QByteArray> item = hfsFolder;
        item.append(toHfsName(name));
        // The target is a new name on a fresh volume: hfsutils takes it as it is, unexpanded.
        const QByteArray target = volume.path(item);
        if (entry.isSymLink()) {
            return fail(error, cannotStore(name, QStringLiteral("it is a symbolic link, which HFS cannot hold")));
        } else if (entry.isDir()) {
            const Run made = volume.run(QStringLiteral("hmkdir"), {target});
            if (!made.ok)
                return fail(error, made.error);
            if (!fillFolder(volume, entry.filePath(), item, depth + 1, error))
                return false;
        } else if (entry.isFile()) {
            const Run copy = volume.run(QStringLiteral("hcopy"), {QByteArrayLiteral("-r"), QFile::encodeName(entry.filePath()), target});
            if (!copy.ok)
                return fail(error, QStringLiteral("\u201c%1\u201d could not be copied: %2").arg(name, copy.error));
        } else {
            return fail(error, cannotStore(name, QStringLiteral("it is not a file or a folder")));
        }
    }
    return true;
}

} // namespace

std::optional<QString> volumeNameProblem(const QString& name)
{
    return nameProblem(name, kMaxVolumeName, true);
}

std::optional<QString> fileNameProblem(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("it is not a name");
    QString hfs = name;
    hfs.replace(QLatin1Char(':'), QLatin1Char('/'));
    return nameProblem(hfs, kMaxFileName, false);
}

bool isValidVolumeName(const QString& name)
{
    return !volumeNameProblem(name);
}

bool isValidFileName(const QString& name)
{
    return !fileNameProblem(name);
}

QString cannotStore(const QString& name, const QString& why)
{
    return QStringLiteral("\u201c%1\u201d cannot be stored on an HFS volume: %2").arg(name, why);
}

QString treeProblem(const QString& folder, const QStringList& skippedAtTop)
{
    return folderProblem(folder, 0, skippedAtTop);
}

bool format(const QString& image, const QString& name, QString* error)
{
    if (const std::optional<QString> why = volumeNameProblem(name))
        return fail(error, cannotStore(name, *why));
    if (QFileInfo(image).size() > kMaxBytes)
        return fail(error, QStringLiteral("HFS volumes are limited to 2 GB"));
    Session session;
    Volume volume(session);
    return volume.format(image, MacRoman::encode(name).value_or(QByteArray()), error);
}

std::optional<QString> volumeName(const QString& image, QString* error)
{
    Session session;
    Volume volume(session);
    if (!volume.mount(image, error))
        return std::nullopt;
    return MacRoman::decode(volume.name());
}

bool extract(const QString& image, const QString& folder, QString* error)
{
    Session session;
    Volume volume(session);
    if (!volume.mount(image, error))
        return false;
    return extractFolder(volume, {}, folder, 0, error);
}

bool rebuild(const QString& image, const QString& name, const QString& folder, QString* error)
{
    if (const std::optional<QString> why = volumeNameProblem(name))
        return fail(error, cannotStore(name, *why));
    const QString problem = treeProblem(folder);
    if (!problem.isEmpty())
        return fail(error, problem);
    const QFileInfo info(image);
    if (info.size() > kMaxBytes)
        return fail(error, QStringLiteral("HFS volumes are limited to 2 GB"));
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.diskimage-XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fail(error, QStringLiteral("could not make a file beside %1: %2").arg(image, QString::fromLocal8Bit(std::strerror(errno))));
    const QString fresh = QFile::decodeName(pattern);
    const bool sized = ::ftruncate(fd, info.size()) == 0;
    const QString sizeError = sized ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    Session session;
    Volume volume(session);
    bool ok = sized ? volume.format(fresh, MacRoman::encode(name).value_or(QByteArray()), error)
                    : fail(error, QStringLiteral("could not size the new volume: %1").arg(sizeError));
    if (ok)
        ok = fillFolder(volume, folder, {}, 0, error);
    if (ok && ::rename(pattern.constData(), QFile::encodeName(image).constData()) != 0)
        ok = fail(error, QStringLiteral("could not replace %1").arg(image));
    if (!ok)
        QFile::remove(fresh);
    return ok;
}

} // namespace HfsVolume
