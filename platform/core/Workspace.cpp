/*
 * Opens files, links and applications by working out a program with its arguments and handing both
 * to a replaceable starter. shared() gives the installed workspace and creates a SystemWorkspace
 * when none is set. Plain files and links go to startOpener, while launches and open-with requests
 * first become a command in commandForApplication, which tells app folders, desktop entries and
 * ELF files apart. For a desktop entry, desktopEntry reads the keys and execArguments unescapes
 * the Exec value, splits it and replaces its field codes, in that order. FakeWorkspace records
 * requests instead of starting anything.
 */
#include "Workspace.h"

#include "BoundedFile.h"
#include "Bundle.h"
#include "DamagedFiles.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <QtDebug>

#include <limits>

namespace {

const QString kOpener = QStringLiteral("xdg-open");
// A desktop entry is a small text file; a larger one is not read.
constexpr qint64 kMaxDesktopEntrySize = 1024 * 1024;

// The single owner behind shared() and install(). A null pointer means that none is installed, and
// shared() then fills it.
std::unique_ptr<Workspace>& installed()
{
    static std::unique_ptr<Workspace> workspace;
    return workspace;
}

// An absolute path never begins with "-", so the handler cannot take it for an option.
QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The keys of the [Desktop Entry] group; empty when the file is not a readable desktop entry.
QHash<QString, QString> desktopEntry(const QString& path)
{
    QHash<QString, QString> keys;
    std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxDesktopEntrySize);
    if (!bytes)
        return keys;
    QTextStream in(&*bytes, QIODevice::ReadOnly);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Later groups, such as desktop actions, can carry an Exec of their own, so reading
            // ends at the first header after the wanted group.
            if (inGroup)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Only the first "=" separates: "Exec=env A=1 app" gives the key "Exec" and the value "env
        // A=1 app". A line that starts with "=" has no key and is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0) {
            // When a key is repeated, the first value stays. Values keep their escapes;
            // execArguments undoes those of Exec.
            const QString key = line.left(equals).trimmed();
            if (!keys.contains(key))
                keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

bool isApplicationEntry(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix() != QLatin1String("desktop"))
        return false;
    const QHash<QString, QString> entry = desktopEntry(path);
    return entry.value(QStringLiteral("Type")) == QLatin1String("Application")
           && !entry.value(QStringLiteral("Exec")).isEmpty();
}

bool isElfExecutable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape. A file shorter than four bytes gives a shorter array and does not match.
    return BoundedFile::open(file, std::numeric_limits<qint64>::max()) && file.read(4) == QByteArray("\x7f" "ELF", 4);
}

bool isAppBundle(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.suffix() == QLatin1String("app");
}

// The string escapes of a desktop entry value: \s \n \t \r \\.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        default: out.append(QLatin1Char('\\')).append(next); break;
        }
    }
    return out;
}

} // namespace

// ---- Workspace ----

Workspace::~Workspace() = default;

Workspace& Workspace::shared()
{
    std::unique_ptr<Workspace>& workspace = installed();
    if (!workspace)
        workspace = std::make_unique<SystemWorkspace>();
    return *workspace;
}

void Workspace::install(std::unique_ptr<Workspace> workspace)
{
    // The assignment destroys the previous workspace, so a reference obtained earlier from
    // shared() must not be used after this.
    installed() = std::move(workspace);
}

const QStringList& Workspace::launchableLinkPrefixes()
{
    static const QStringList prefixes{QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("ftp://"),
                                      QStringLiteral("news://"), QStringLiteral("mailto:"),  QStringLiteral("file://")};
    return prefixes;
}

bool Workspace::isLaunchableLink(const QString& link)
{
    qsizetype start = 0;
    while (start < link.size() && link.at(start).isSpace())
        ++start;
    const QStringView text = QStringView(link).mid(start);
    for (const QString& prefix : launchableLinkPrefixes()) {
        if (text.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool Workspace::isApplication(const QString& path) const
{
    if (path.isEmpty())
        return false;
    return isAppBundle(path) || isApplicationEntry(path) || isElfExecutable(path);
}

// ---- SystemWorkspace ----

SystemWorkspace::SystemWorkspace()
    : SystemWorkspace([](const QString& program, const QStringList& arguments) {
          // True means only that the process could be started; nothing here waits for it or learns
          // its exit code.
          return QProcess::startDetached(program, arguments);
      })
{
}

SystemWorkspace::SystemWorkspace(Starter starter) : m_start(std::move(starter)) {}

bool SystemWorkspace::startOpener(const QString& argument, const QString& shown)
{
    if (m_start(kOpener, {argument}))
        return true;
    // Most often the desktop's opener (xdg-utils) is missing: the user is told (an alert in a
    // program that installed one, else a log line), not left guessing.
    DamagedFiles::report(QObject::tr("No program is set up to open \u201C%1\u201D.").arg(shown));
    return false;
}

bool SystemWorkspace::openFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return startOpener(absolute(path), QFileInfo(path).fileName());
}

bool SystemWorkspace::openFile(const QString& path, const QString& application)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The file is made absolute here because commandForApplication passes files on unchanged.
    // Unlike in startOpener, a failed start is only returned, not reported to the user.
    QStringList command = commandForApplication(application, {absolute(path)});
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    return m_start(program, command);
}

bool SystemWorkspace::openURL(const QString& link)
{
    if (!isLaunchableLink(link)) {
        qWarning().noquote() << "Workspace: not opening" << link << "- its scheme is not one that may be opened";
        return false;
    }
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    if (url.isLocalFile())
        return openFile(url.toLocalFile());
    // The encoded form is pure ASCII, so fromLatin1 loses nothing. The display form leaves out a
    // password, and only that form goes into the message.
    return startOpener(QString::fromLatin1(url.toEncoded()), url.toDisplayString());
}

bool SystemWorkspace::launchApplication(const QString& path)
{
    QStringList command = commandForApplication(path, {});
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    return m_start(program, command);
}

// Tries the kinds in the same order as isApplication. The first element of the result is the
// program; an empty list means that nothing can be started, so callers must test for it before
// takeFirst().
QStringList SystemWorkspace::commandForApplication(const QString& application, const QStringList& files) const
{
    if (isAppBundle(application)) {
        const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(application);
        const QString executable = bundle ? bundle->executablePath() : QString();
        if (executable.isEmpty() || !QFileInfo(executable).isExecutable())
            return {};
        return QStringList{executable} + files;
    }
    if (isApplicationEntry(application)) {
        const QHash<QString, QString> entry = desktopEntry(application);
        return execArguments(entry.value(QStringLiteral("Exec")), files, absolute(application),
                             entry.value(QStringLiteral("Name")), entry.value(QStringLiteral("Icon")));
    }
    if (isElfExecutable(application))
        return QStringList{absolute(application)} + files;
    return {};
}

QStringList SystemWorkspace::execArguments(const QString& exec, const QStringList& files, const QString& entryPath,
                                           const QString& name, const QString& icon)
{
    // Split into arguments: double quotes group, and inside them a backslash escapes " ` $ \.
    const QString value = unescapeValue(exec);
    // The escapes are already undone here, so a "\s" outside quotes separates words like a typed
    // space. inWord tells an empty quoted word from no word at all: a pair of quotes with nothing
    // between gives one empty argument, while two spaces in a row give none.
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // The word stays open after the closing quote, so a"b c"d becomes the single word
                // ab cd.
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < value.size()
                       && QStringLiteral("\"`$\\").contains(value.at(i + 1))) {
                word.append(value.at(++i));
            } else {
                word.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (quoted)
        return {};
    if (inWord)
        words.append(word);
    if (words.isEmpty())
        return {};

    // Field codes: %f %u one file, %F %U every file (as arguments of their own), %i the icon,
    // %c the name, %k the entry, %% a percent sign; the deprecated ones are dropped.
    QStringList arguments;
    // Codes are replaced only after splitting, so a file name with spaces stays one argument.
    // tookFiles notes that a file code occurred, even when there are no files, and keeps the files
    // from being appended again at the end.
    bool tookFiles = false;
    for (const QString& w : std::as_const(words)) {
        if (w == QLatin1String("%F") || w == QLatin1String("%U")) {
            arguments += files;
            tookFiles = true;
            continue;
        }
        if (w == QLatin1String("%i")) {
            if (!icon.isEmpty())
                arguments << QStringLiteral("--icon") << icon;
            continue;
        }
        QString out;
        bool hadCode = false;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w.at(i) != QLatin1Char('%') || i + 1 == w.size()) {
                out.append(w.at(i));
                continue;
            }
            const QChar code = w.at(++i);
            if (code == QLatin1Char('%')) {
                out.append(QLatin1Char('%'));
                continue;
            }
            // Tells "%d", which ends up empty and is dropped, from a quoted empty word, which is
            // kept. "--x=%d" stays as "--x=".
            hadCode = true;
            switch (code.unicode()) {
            case 'f':
            case 'u':
            case 'F':
            case 'U':
                // With three files, "%f" passes only the first, and the other two are not appended
                // either.
                tookFiles = true;
                if (!files.isEmpty())
                    out.append(files.first());
                break;
            case 'c': out.append(name); break;
            case 'k': out.append(entryPath); break;
            default: break; // %d %D %n %N %v %m and unknown codes
            }
        }
        // A word that was only codes with nothing to stand for goes away.
        if (!(hadCode && out.isEmpty()))
            arguments.append(out);
    }
    if (!tookFiles)
        arguments += files;
    return arguments;
}

// ---- FakeWorkspace ----

bool FakeWorkspace::openFile(const QString& path)
{
    requests.append({QStringLiteral("openFile"), path, QString()});
    return succeed;
}

bool FakeWorkspace::openFile(const QString& path, const QString& application)
{
    requests.append({QStringLiteral("openFileWith"), path, application});
    return succeed;
}

bool FakeWorkspace::openURL(const QString& link)
{
    // A refused link answers false even when succeed is true, as it does in SystemWorkspace.
    if (!isLaunchableLink(link))
        return false;
    requests.append({QStringLiteral("openURL"), link, QString()});
    return succeed;
}

bool FakeWorkspace::launchApplication(const QString& path)
{
    requests.append({QStringLiteral("launchApplication"), path, QString()});
    return succeed;
}

bool FakeWorkspace::isApplication(const QString& path) const
{
    return applications.contains(path) || Workspace::isApplication(path);
}

QString Workspace::fullPathForApplication(const QString& name) const
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString suffix = QFileInfo(name).suffix();
    // "Reader.app" has 10 characters and a suffix of 3, so left(6) gives "Reader".
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    const QString onPath = QStandardPaths::findExecutable(base);
    if (!onPath.isEmpty())
        return onPath;
    for (const QString& entry : {name, base + QStringLiteral(".desktop")}) {
        // isApplication is virtual, so an entry found here also counts when a FakeWorkspace lists
        // it.
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
        if (!found.isEmpty() && isApplication(found))
            return found;
    }
    return {};
}
