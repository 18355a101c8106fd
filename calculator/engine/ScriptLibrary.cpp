#include "ScriptLibrary.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "LibraryPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every statement asks for its word, so the folder is listed now and then rather than asked
// each time; a file added or removed during a run counts within this time.
constexpr qint64 kListingMilliseconds = 500;

} // namespace

ScriptLibrary::ScriptLibrary()
    : m_folder(folder())
{
}

QString ScriptLibrary::folder()
{
    return LibraryPaths::applicationSupport(QStringLiteral("Tallyo"));
}

void ScriptLibrary::refresh()
{
    QSet<QString> names;
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QString& file : files)
        names.insert(file.chopped(4));
    if (m_generation == 0 || names != m_names) {
        m_names = std::move(names);
        ++m_generation;
    }
    m_listed.start();
}

void ScriptLibrary::refreshIfStale()
{
    if (!m_listed.isValid() || m_listed.hasExpired(kListingMilliseconds))
        refresh();
}

bool ScriptLibrary::isPlainName(const QString& word)
{
    // The word comes from script text, which may come from anywhere: it must never become a path.
    return !word.isEmpty() && !word.startsWith(QLatin1Char('.')) && !word.contains(QLatin1Char('/'))
        && !word.contains(QChar(0));
}

bool ScriptLibrary::names(const QString& word) const
{
    return isPlainName(word) && m_names.contains(word);
}

std::optional<QString> ScriptLibrary::subScriptText(const QString& word)
{
    if (!isPlainName(word))
        return std::nullopt;
    refreshIfStale();
    if (!m_names.contains(word))
        return std::nullopt;
    const QString canonicalFolder = QFileInfo(m_folder).canonicalFilePath();
    const QFileInfo file(QFileInfo(m_folder + QLatin1Char('/') + word + QStringLiteral(".txt")).canonicalFilePath());
    if (canonicalFolder.isEmpty() || !file.isFile() || file.absolutePath() != canonicalFolder)
        return std::nullopt;
    return readScript(file.filePath());
}

std::optional<QString> ScriptLibrary::readScript(const QString& path)
{
    const std::optional<QByteArray> bytes = BoundedFile::read(path, kMaxScriptBytes);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

bool ScriptLibrary::writeScript(const QString& path, const QString& text, QString* error)
{
    const QByteArray bytes = text.toUtf8();
    return BoundedFile::fits(bytes.size(), kMaxScriptBytes, error) && AtomicFile::writeFile(path, bytes, error);
}
