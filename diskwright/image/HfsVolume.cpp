/*
 * Reads and writes HFS volume images by running the hfsutils command-line tools. Each public
 * operation that needs a tool opens a Session, which gives the tools a private HOME, and a Volume
 * on top of it, which holds the volume's name and builds item paths. Extraction walks the volume
 * and copies files out. Writing back first checks the folder, then plans a list of changes against
 * the original image, and lastly applies them to a copy that replaces the image. Names pass
 * between Linux text and Mac OS Roman bytes on the way, with ":" and "/" exchanged.
 */
#include "HfsVolume.h"

#include "HfsNameOrder.h"
#include "MacBinary.h"
#include "MacRoman.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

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

// The top folder is depth 0, so the deepest folder whose contents are handled is at depth 64. The
// check before writing and the recursive walks use the same limit, so a folder that passes the
// check does not fail halfway through for its depth.
constexpr int kMaxDepth = 64;
// Ten minutes, or 600,000 ms, for one tool's whole output, not for each read.
constexpr int kToolTimeoutMs = 10 * 60 * 1000;

// Returns false so that a caller can store the message and leave in one statement. A null error
// drops the message.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// What one tool did. ok means it exited by itself with code 0; in every other case spawnTool fills
// in error. out may hold partial output when ok is false.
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
    // The pointers refer to the bytes held in argvBytes, so that list must stay unchanged and
    // alive until posix_spawn returns. The same goes for envBytes below.
    std::vector<char*> argv;
    for (QByteArray& a : argvBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    QList<QByteArray> envBytes;
    // The inherited HOME is left out before the private one is added, so the tool finds a single
    // HOME and keeps its state file there.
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
    // Close-on-exec keeps these descriptors out of other programs started meanwhile. The dup2
    // actions below give the child copies as its output and error streams that do stay open.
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
    // The tool gets an empty standard input, so it cannot wait for someone to type.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    // posix_spawn returns its error number, so success is 0 and pid is valid in that case alone.
    // The parent's write ends are closed either way: while they stayed open, the reads below would
    // not see the end of the output.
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
    // Both pipes are read together, because a tool that fills one pipe while the parent waits on
    // the other would block for good. The loop ends when both streams are closed or the time is
    // used up.
    while (open > 0) {
        const qint64 left = kToolTimeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        // The wait is what remains of the total, so a tool that keeps printing small pieces cannot
        // extend its time.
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
                // poll ignores a negative descriptor, so the closed stream stays in the array
                // while the other is still read. It also marks the stream as closed for the
                // cleanup after the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    // The kill comes before waitpid, which would otherwise wait as long as the tool goes on
    // running.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    // Collects the child so that no zombie process is left, and tries again when a signal
    // interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        run.error = QStringLiteral("%1 did not finish").arg(tool);
        return run;
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) {
        err = err.trimmed();
        // Tool messages may quote names from the volume, so they are decoded as Mac OS Roman, not
        // as the locale's text.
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
        // mkdtemp replaces the X's in this buffer with the name it chose, so the bytes must be
        // writable and are kept as m_home. If it fails, m_home stays empty and m_why holds the
        // reason that run() later reports.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/diskimage-hfs-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            m_home = pattern;
        else
            m_why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Session()
    {
        // The test matters: QDir takes an empty path for the current directory, which would then
        // be deleted.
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
    // A private folder for the run's own files, gone with the session.
    QString folder() const { return QFile::decodeName(m_home); }

private:
    QByteArray m_home;
    QString m_why;
};

// hfsutils expands wildcards in the paths it reads from; a name is matched literally.
QByteArray literal(const QByteArray& path)
{
    // A file called "What?" becomes "What\?", so it cannot match "Whats" as well. Backslashes are
    // escaped too, or one in a name would be taken for an escape.
    QByteArray escaped;
    for (const char c : path) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}' || c == '\\')
            escaped.append('\\');
        escaped.append(c);
    }
    return escaped;
}

// Exchanges ":" for "/", since HFS separates folders with ":" and allows "/" in a name, the
// reverse of Linux. "a:b" is stored as "a/b" and toLinuxName turns it back. A name Mac OS Roman
// cannot hold gives empty bytes, so callers check it with fileNameProblem or treeProblem first.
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
        // An ordinary byte, or a backslash that ends the output and so has nothing to escape, is
        // taken as it stands.
        if (c != '\\' || i + 1 >= out.size()) {
            name.append(c);
            continue;
        }
        const char next = out.at(++i);
        if (next >= '0' && next <= '7') {
            int value = next - '0';
            // Reads up to three octal digits. For \216 the value goes 2, then 17, then 142, which
            // is the byte 0x8E. Stopping at three leaves a digit that belongs to the name itself
            // alone.
            for (int digits = 1; digits < 3 && i + 1 < out.size() && out.at(i + 1) >= '0' && out.at(i + 1) <= '7'; ++digits)
                value = value * 8 + (out.at(++i) - '0');
            name.append(char(value));
            continue;
        }
        static const QHash<char, char> escapes = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'},
                                                  {'b', '\b'}, {'f', '\f'}, {'v', '\v'}, {'e', '\x1b'}};
        // An escaped character outside the table stands for itself, which covers the doubled
        // backslash.
        name.append(escapes.value(next, next));
    }
    if (!name.isEmpty())
        names.append(name);
    return names;
}

// Gives the reason a name cannot be used, or nothing when it can. The name is in its HFS form,
// where "/" is allowed in a file name but refused here for a volume. Length is counted after
// encoding, because the limit applies to stored bytes and not to QChars.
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
        // A character above U+FFFF takes two QChars, which are joined into one code for the
        // message. Short codes are padded to four digits, so Greek alpha shows as U+03B1.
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
    // The key is usable only for names that can be encoded; others would all share the empty key.
    // folderProblem runs fileNameProblem before it calls this.
    return HfsNameOrder::key(toHfsName(name));
}

// within: the folder's path below the top, so a refusal names the item where the user finds it.
QString folderProblem(const QString& folder, int depth, const QStringList& skipped = {}, const QString& within = QString())
{
    // Hidden and system entries are included so that nothing in the folder is left out unnoticed;
    // System also brings in broken links and special files, which are then refused by name.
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
        // Tested before isDir and isFile, because those follow a link and would answer for its
        // target.
        if (entry.isSymLink())
            return cannotStore(shown, QStringLiteral("it is a symbolic link, which HFS cannot hold"));
        if (!entry.isDir() && !entry.isFile())
            return cannotStore(shown, QStringLiteral("it is not a file or a folder"));
        const QByteArray key = sameOnHfs(name);
        // "Readme" and "README" have equal keys, so the second is refused and the message names
        // the first. The table starts empty for each folder, as equal names in different folders
        // do not collide.
        if (seen.contains(key))
            return cannotStore(shown, QStringLiteral("\u201c%1\u201d in the same folder has the same name there: HFS does not tell most "
                                                     "capital letters from small ones, nor a no-break space from a space")
                                          .arg(seen.value(key)));
        seen.insert(key, name);
        if (entry.isDir()) {
            // A folder found at depth 64 is refused, since its contents would lie at 65. The list
            // of skipped names is not passed down and applies to the top folder alone.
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
        // A volume hfsutils may not write (its lock bit, or a file it could open only for
        // reading) is named with " (locked)" after the closing quote.
        static const QByteArray marker = QByteArrayLiteral("Volume name is \"");
        // The end mark includes the start of the next line, so a quote inside the volume's name
        // does not cut it short.
        static const QByteArray end = QByteArrayLiteral("\"\nVolume was created");
        static const QByteArray lockedEnd = QByteArrayLiteral("\" (locked)\nVolume was created");
        const qsizetype at = run.out.indexOf(marker);
        const qsizetype from = at + marker.size();
        qsizetype stop = at < 0 ? -1 : run.out.indexOf(end, from);
        m_locked = false;
        if (at >= 0 && stop < 0) {
            stop = run.out.indexOf(lockedEnd, from);
            m_locked = stop >= 0;
        }
        // Covers output without the marker, a missing end mark (stop is -1) and an empty name
        // (stop equals from).
        if (at < 0 || stop <= from)
            return fail(error, QStringLiteral("not an HFS volume"));
        m_name = run.out.mid(from, stop - from);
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
    bool locked() const { return m_locked; }
    // The path of an item, as hfsutils names it. Folders are lists of HFS names from the root.
    QByteArray path(const QList<QByteArray>& names) const
    {
        // For the volume Disk and the names Docs and Read, this gives "Disk:Docs:Read". An empty
        // list gives "Disk:", the root.
        QByteArray p = m_name + ':';
        for (qsizetype i = 0; i < names.size(); ++i)
            p += (i ? ":" : "") + names[i];
        return p;
    }
    Run run(const QString& tool, const QList<QByteArray>& arguments) const { return m_session.run(tool, arguments); }

private:
    const Session& m_session;
    QByteArray m_name;
    bool m_locked = false;
};

// One item of a folder on the volume. The name is the raw HFS bytes, so it can go back into path()
// without passing through text.
struct Listed
{
    QByteArray name;
    bool folder = false;
};

std::optional<QList<Listed>> listFolder(const Volume& volume, const QList<QByteArray>& hfsFolder, QString* error)
{
    // hls -F marks folders with a trailing ":"; a plain listing tells such a mark from a name.
    const QByteArray listed = literal(volume.path(hfsFolder));
    // The -a option lists invisible items as well. Without them, extraction would skip them and
    // the plan for writing back would not know of them.
    const Run plain = volume.run(QStringLiteral("hls"), {QByteArrayLiteral("-1"), QByteArrayLiteral("-a"), QByteArrayLiteral("-b"), listed});
    const Run marked = volume.run(QStringLiteral("hls"), {QByteArrayLiteral("-1"), QByteArrayLiteral("-a"), QByteArrayLiteral("-b"),
                                                          QByteArrayLiteral("-F"), listed});
    if (!plain.ok || !marked.ok) {
        fail(error, plain.ok ? marked.error : plain.error);
        return std::nullopt;
    }
    const QList<QByteArray> names = listedNames(plain.out);
    const QList<QByteArray> markedNames = listedNames(marked.out);
    // The two listings are matched by position, so differing lengths would pair a name with
    // another item's mark.
    if (names.size() != markedNames.size()) {
        fail(error, QStringLiteral("could not list %1").arg(toLinuxName(volume.path(hfsFolder))));
        return std::nullopt;
    }
    QList<Listed> entries;
    // "Docs" in the plain listing beside "Docs:" in the marked one is a folder; equal entries are
    // a file.
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.append({names[i], markedNames[i] == names[i] + ':'});
    return entries;
}

// Copies one folder of the volume into an existing local folder, going into subfolders as it meets
// them. It stops at the first failure and leaves what was already copied in place.
bool extractFolder(const Volume& volume, const QList<QByteArray>& hfsFolder, const QString& folder, int depth, QString* error)
{
    if (depth > kMaxDepth)
        return fail(error, QStringLiteral("folders nested too deep"));
    const std::optional<QList<Listed>> entries = listFolder(volume, hfsFolder, error);
    if (!entries)
        return false;
    for (const Listed& entry : *entries) {
        const QString name = toLinuxName(entry.name);
        // "." and ".." would lead to this folder or its parent instead of a new item. A "/" needs
        // no test, because toLinuxName has already turned it into ":".
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
            return fail(error, QStringLiteral("a name on the volume cannot be a file name here: %1").arg(name));
        const QString local = folder + QLatin1Char('/') + name;
        QList<QByteArray> item = hfsFolder;
        item.append(entry.name);
        if (entry.folder) {
            // mkdir also fails when the folder already exists, so the contents of two items are
            // not merged into one.
            if (!QDir().mkdir(local))
                return fail(error, QStringLiteral("could not make %1").arg(local));
            if (!extractFolder(volume, item, local, depth + 1, error))
                return false;
        } else {
            // With -r hcopy copies the data fork alone, as plain bytes. The source is escaped
            // because hcopy expands patterns in it.
            const Run copy = volume.run(QStringLiteral("hcopy"), {QByteArrayLiteral("-r"), literal(volume.path(item)), QFile::encodeName(local)});
            if (!copy.ok)
                return fail(error, copy.error);
        }
    }
    return true;
}

// Copies the contents of a local folder into a folder that already exists on the volume; apply
// calls it after hmkdir. Names and kinds are checked again here, as the local folder may have
// changed since treeProblem looked at it.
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
        // hcopy takes its target as it is; hmkdir expands patterns, which the folder may match.
        const QByteArray target = volume.path(item);
        if (entry.isSymLink()) {
            return fail(error, cannotStore(name, QStringLiteral("it is a symbolic link, which HFS cannot hold")));
        } else if (entry.isDir()) {
            // The folder must exist on the volume before its contents are copied into it.
            const Run made = volume.run(QStringLiteral("hmkdir"), {literal(target)});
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

// One step of writing a folder back into the volume it came from. Items are HFS paths from the
// root; local is the file or folder in the mounted folder.
struct Change
{
    // The removals need only item, and the additions also use local. ReplaceDataFork needs
    // macBinary as well, since the resource fork and attributes come from it.
    enum Kind { RemoveFile, RemoveFolder, AddFile, AddFolder, ReplaceDataFork };
    Kind kind;
    QList<QByteArray> item;
    QString local;
    QString macBinary; // ReplaceDataFork: the file as it was, both forks and its attributes
};

// Removes a whole item, a folder's contents before the folder.
bool planRemoval(const Volume& volume, const QList<QByteArray>& item, bool folder, int depth, QList<Change>& changes, QString* error)
{
    if (folder) {
        if (depth > kMaxDepth)
            return fail(error, QStringLiteral("folders nested too deep"));
        const std::optional<QList<Listed>> entries = listFolder(volume, item, error);
        if (!entries)
            return false;
        for (const Listed& entry : *entries)
            if (!planRemoval(volume, QList<QByteArray>(item) << entry.name, entry.folder, depth + 1, changes, error))
                return false;
    }
    // Added after the contents because hrmdir removes only empty folders. For a folder A holding
    // b, the plan is to remove A:b and then A.
    changes.append({folder ? Change::RemoveFolder : Change::RemoveFile, item, {}, {}});
    return true;
}

// What makes the volume's folder hold exactly what the local folder holds. An item the user left
// as it was is not touched, so both its forks, its type and creator, its Finder flags and its
// dates stay; a file whose bytes changed keeps its resource fork and attributes. Items that went
// are removed before new ones take their names (HFS may call the two the same).
bool planFolder(const Volume& volume, const QString& scratch, const QList<QByteArray>& hfsFolder, const QString& folder, int depth,
                QList<Change>& changes, QString* error)
{
    if (depth > kMaxDepth)
        return fail(error, QStringLiteral("folders nested too deep"));
    const std::optional<QList<Listed>> listed = listFolder(volume, hfsFolder, error);
    if (!listed)
        return false;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    // Keyed by exact HFS bytes, not by HfsNameOrder keys, so a change of case counts as a new
    // name. It relies on writeBack having run treeProblem: names that cannot be encoded would all
    // fall under one empty key.
    QHash<QByteArray, bool> here; // HFS name -> is a folder
    for (const QFileInfo& entry : entries)
        here.insert(toHfsName(entry.fileName()), entry.isDir());
    QHash<QByteArray, bool> onVolume;
    for (const Listed& entry : *listed) {
        onVolume.insert(entry.name, entry.folder);
        const auto kept = here.constFind(entry.name);
        // An item goes if its name is missing from the local folder, or if a file has become a
        // folder or the reverse; the loop below then adds the new kind. When "Readme" was renamed
        // "README", removing first matters, because the later removal would otherwise take away
        // the new file.
        if (kept == here.constEnd() || *kept != entry.folder) {
            if (!planRemoval(volume, QList<QByteArray>(hfsFolder) << entry.name, entry.folder, depth + 1, changes, error))
                return false;
        }
    }
    for (const QFileInfo& entry : entries) {
        const QList<QByteArray> item = QList<QByteArray>(hfsFolder) << toHfsName(entry.fileName());
        const auto there = onVolume.constFind(item.last());
        if (there == onVolume.constEnd() || *there != entry.isDir()) {
            changes.append({entry.isDir() ? Change::AddFolder : Change::AddFile, item, entry.filePath(), {}});
        } else if (entry.isDir()) {
            if (!planFolder(volume, scratch, item, entry.filePath(), depth + 1, changes, error))
                return false;
        } else {
            // The number is the length of the plan so far. A changed file adds a Change, so the
            // next name differs; an unchanged one has its copy deleted, so its number is free
            // again.
            const QString macBinary = scratch + QStringLiteral("/item-%1.bin").arg(changes.size());
            // With -m hcopy writes a MacBinary file, which holds both forks and the attributes.
            // The data fork is compared from it, and the same file later serves for the
            // replacement.
            const Run copy = volume.run(QStringLiteral("hcopy"), {QByteArrayLiteral("-m"), literal(volume.path(item)), QFile::encodeName(macBinary)});
            if (!copy.ok)
                return fail(error, copy.error);
            // An empty result means the comparison itself failed, which is different from finding
            // that the bytes differ.
            const std::optional<bool> same = MacBinary::sameDataFork(macBinary, entry.filePath(), error);
            if (!same)
                return false;
            if (*same)
                QFile::remove(macBinary);
            else
                changes.append({Change::ReplaceDataFork, item, entry.filePath(), macBinary});
        }
    }
    return true;
}

// Carries out one planned change on the copy. Changes must be applied in plan order, since folders
// are removed after their contents and old names are removed before new ones arrive. Cases that
// need their own message return early; the rest report the tool's error at the end.
bool apply(const Volume& volume, const Change& change, QString* error)
{
    const QByteArray path = volume.path(change.item);
    const QString name = toLinuxName(change.item.last());
    Run run;
    switch (change.kind) {
    case Change::RemoveFile:
        run = volume.run(QStringLiteral("hdel"), {literal(path)});
        break;
    case Change::RemoveFolder:
        run = volume.run(QStringLiteral("hrmdir"), {literal(path)});
        break;
    case Change::AddFolder:
        run = volume.run(QStringLiteral("hmkdir"), {literal(path)});
        // The number of names in the path is the depth of the folder's contents: a new folder at
        // the top has one name, and its contents lie at depth 1.
        if (run.ok)
            return fillFolder(volume, change.local, change.item, change.item.size(), error);
        break;
    case Change::AddFile:
        run = volume.run(QStringLiteral("hcopy"), {QByteArrayLiteral("-r"), QFile::encodeName(change.local), path});
        if (!run.ok)
            return fail(error, QStringLiteral("\u201c%1\u201d could not be copied: %2").arg(name, run.error));
        break;
    case Change::ReplaceDataFork: {
        // The edited MacBinary is written to a second file beside the first, since the old one is
        // read for the resource fork and attributes. The local file's modification time goes along
        // with its new bytes.
        const QString changed = change.macBinary + QStringLiteral(".new");
        if (!MacBinary::replaceDataFork(change.macBinary, change.local, QFileInfo(change.local).lastModified(), changed, error))
            return false;
        // hcopy replaces the file of that name whole, with what the MacBinary file holds.
        run = volume.run(QStringLiteral("hcopy"), {QByteArrayLiteral("-m"), QFile::encodeName(changed), path});
        QFile::remove(changed);
        if (!run.ok)
            return fail(error, QStringLiteral("\u201c%1\u201d could not be copied: %2").arg(name, run.error));
        break;
    }
    }
    return run.ok || fail(error, run.error);
}

// Copies the image into the writer's file, leaving its holes as holes, so a sparse image stays small.
bool copyImage(const QString& image, const QString& copy, QString* error)
{
    QFile in(image);
    if (!BoundedFile::open(in, kMaxBytes, error))
        return false;
    // Opened without O_CREAT, so the file must exist already; writeBack passes the temporary file
    // that AtomicFile has opened.
    const int to = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CLOEXEC);
    if (to < 0)
        return fail(error, QStringLiteral("%1: %2").arg(copy, QString::fromLocal8Bit(std::strerror(errno))));
    const int from = in.handle();
    const off_t size = off_t(in.size());
    // Setting the full length first means holes need no writing, even one at the very end.
    bool ok = ::ftruncate(to, size) == 0;
    std::vector<char> buffer;
    bool inKernel = true;
    for (off_t at = 0; ok && at < size;) {
        // Each round finds the next stretch of data and the hole after it. With 1 MB of data and
        // then nothing up to 800 MB, the first round copies 1 MB and the second stops at ENXIO,
        // which means no data follows. The copy is still 800 MB long.
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        if (data < 0)
            data = at; // no holes known here: copy everything
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        for (off_t done = data; ok && done < hole;) {
            if (inKernel) {
                off_t inAt = done;
                off_t outAt = done;
                // The offsets are passed in, so the file position that lseek moved does not
                // matter. The call may copy less than asked, and the loop goes on from done.
                const ssize_t n = ::copy_file_range(from, &inAt, to, &outAt, size_t(hole - done), 0);
                if (n > 0) {
                    done += n;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                // A file system that cannot copy in the kernel: through a buffer from here on.
                inKernel = false;
            }
            buffer.resize(1 << 20);
            // Reads no further than the hole and no more than 1 MiB at a time. A read that gives
            // nothing or a short write ends both loops with ok false.
            const ssize_t got = ::pread(from, buffer.data(), std::min<size_t>(buffer.size(), size_t(hole - done)), done);
            ok = got > 0 && ::pwrite(to, buffer.data(), size_t(got), done) == got;
            done += got > 0 ? got : 0;
        }
        at = hole;
    }
    // Taken before close, which may set errno itself.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(to);
    return ok || fail(error, QStringLiteral("could not copy %1: %2").arg(image, reason));
}

} // namespace

std::optional<QString> volumeNameProblem(const QString& name)
{
    return nameProblem(name, kMaxVolumeName, true);
}

// Checks a Linux name in the form it will have on the volume, so a ":" passes as "/". "." and ".."
// are refused first because they name folders, not items.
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

// Returns an empty string when the whole tree can be stored, otherwise the first problem found.
// Names in skippedAtTop are passed over in the top folder alone.
QString treeProblem(const QString& folder, const QStringList& skippedAtTop)
{
    return folderProblem(folder, 0, skippedAtTop);
}

// Makes an empty HFS volume of the same size as the existing image. The name and size are checked
// before any file is made, and commit is reached only after hformat has succeeded.
bool format(const QString& image, const QString& name, QString* error)
{
    if (const std::optional<QString> why = volumeNameProblem(name))
        return fail(error, cannotStore(name, *why));
    const qint64 size = QFileInfo(image).size();
    if (size > kMaxBytes)
        return fail(error, QStringLiteral("HFS volumes are limited to 2 GB"));
    // The new volume is made in a file of the image's size that takes the image's place when whole.
    AtomicFile out(image);
    if (!out.open())
        return fail(error, out.errorString());
    // The file gets its full size before hformat runs, because hformat makes the volume to fit the
    // file it is given.
    if (::truncate(QFile::encodeName(out.temporaryPath()).constData(), off_t(size)) != 0)
        return fail(error, QStringLiteral("could not size the new volume: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    Session session;
    Volume volume(session);
    if (!volume.format(out.temporaryPath(), MacRoman::encode(name).value_or(QByteArray()), error))
        return false;
    return out.commit() || fail(error, out.errorString());
}

// Returns the volume's name as text, or nothing if the image cannot be mounted. locked may be null
// and is written only on success.
std::optional<QString> volumeName(const QString& image, QString* error, bool* locked)
{
    Session session;
    Volume volume(session);
    if (!volume.mount(image, error))
        return std::nullopt;
    if (locked)
        *locked = volume.locked();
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

// Makes the volume match the folder, touching only what differs. The tree is checked first, so a
// name or link HFS cannot hold is refused before any tool runs.
bool writeBack(const QString& image, const QString& folder, QString* error)
{
    const QString problem = treeProblem(folder);
    if (!problem.isEmpty())
        return fail(error, problem);
    if (QFileInfo(image).size() > kMaxBytes)
        return fail(error, QStringLiteral("HFS volumes are limited to 2 GB"));
    Session session;
    Volume original(session);
    if (!original.mount(image, error))
        return false;
    QList<Change> changes;
    // The whole plan is made from the original before the copy, which bears the same volume name,
    // is mounted in this session. The MacBinary files it saves lie in the session's folder, so the
    // session must last until the changes are applied.
    if (!planFolder(original, session.folder(), {}, folder, 0, changes, error))
        return false;
    // With nothing to change, no copy is made and the image is left as it is. This holds for a
    // locked volume too, as the lock is tested further down.
    if (changes.isEmpty())
        return true;

    // The changes go into a copy that takes the image's place only when all of them are made.
    AtomicFile out(image);
    if (!out.open())
        return fail(error, out.errorString());
    if (!copyImage(image, out.temporaryPath(), error))
        return false;
    Volume copy(session);
    if (!copy.mount(out.temporaryPath(), error))
        return false;
    // Tested before the first change, so a locked volume gives this plain reason and not a tool's
    // write error.
    if (copy.locked())
        return fail(error, QStringLiteral("the volume is locked"));
    for (const Change& change : std::as_const(changes)) {
        // The first failure returns before commit, so a partly changed copy does not take the
        // image's place.
        if (!apply(copy, change, error))
            return false;
    }
    return out.commit() || fail(error, out.errorString());
}

} // namespace HfsVolume
