#include "IconThemeIndexLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <vector>

IconThemeIndexLoader::IconThemeIndexLoader() : IconThemeIndexLoader(defaultThemeFolders())
{
}

IconThemeIndexLoader::IconThemeIndexLoader(const QStringList& themeFolders)
{
    QStringList indexes;
    for (const QString& folder : themeFolders) {
        const QString index = folder + QStringLiteral("/hicolor/index.theme");
        if (QFileInfo(index).isFile())
            indexes.append(index);
    }
    // Qt takes the first thread that asks for its thread data as the main thread; the settings
    // the second thread makes would otherwise claim that before the QApplication exists.
    QThread::currentThread();
    if (!indexes.isEmpty())
        m_thread = std::thread([this, indexes] { load(indexes); });
}

IconThemeIndexLoader::~IconThemeIndexLoader()
{
    release();
}

QStringList IconThemeIndexLoader::defaultThemeFolders()
{
    // As Qt's generic Unix theme searches: ~/.icons, then "icons" in each XDG data folder.
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/icons"));
    return folders;
}

void IconThemeIndexLoader::load(const QStringList& indexes)
{
    std::vector<std::unique_ptr<QSettings>> held;
    for (const QString& index : indexes) {
        held.push_back(std::make_unique<QSettings>(index, QSettings::IniFormat));
        // QSettings parses a file on its first read.
        held.back()->allKeys();
    }
    std::unique_lock lock(m_mutex);
    m_read = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_release; });
    // The settings belong to this thread, so they also go here.
    held.clear();
}

void IconThemeIndexLoader::waitUntilRead()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_read || !m_thread.joinable(); });
}

void IconThemeIndexLoader::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}
