#include "FontConfigurationLoader.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>

namespace {

// The loader whose thread waits for Qt's platform; at most one at a time.
std::mutex activeMutex;
FontConfigurationLoader* active = nullptr;
std::once_flag preRoutineAdded;

} // namespace

FontConfigurationLoader::FontConfigurationLoader()
{
    {
        std::lock_guard lock(activeMutex);
        if (!active)
            active = this;
    }
    // Called by every QCoreApplication as it is made, once its platform integration exists.
    std::call_once(preRoutineAdded, [] { qAddPreRoutine(&FontConfigurationLoader::notePlatformReady); });
    m_thread = std::thread([this] { run(); });
}

FontConfigurationLoader::~FontConfigurationLoader()
{
    finish();
}

void FontConfigurationLoader::run()
{
    FcInit();
    std::unique_lock lock(m_mutex);
    m_configured = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_platformReady || m_cancelled; });
    if (m_cancelled)
        return;
    lock.unlock();
    // Qt's font database and its fallback lists are shared by all threads (behind Qt's own
    // lock); the font engines made here are this thread's and end with it.
    QFontDatabase::families();
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFontMetricsF(font).horizontalAdvance(QStringLiteral("0"));
}

void FontConfigurationLoader::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_configured; });
}

void FontConfigurationLoader::platformReady()
{
    std::lock_guard lock(m_mutex);
    m_platformReady = true;
    m_changed.notify_all();
}

void FontConfigurationLoader::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(activeMutex);
    if (active == this)
        active = nullptr;
}

void FontConfigurationLoader::notePlatformReady()
{
    // Only a GUI application has a font database; a console one has no platform name.
    if (QGuiApplication::platformName().isEmpty())
        return;
    std::lock_guard lock(activeMutex);
    if (!active)
        return;
    active->platformReady();
    // The font database goes with the application: the thread must be done before it is torn down.
    qAddPostRoutine(&FontConfigurationLoader::finishBeforeTeardown);
}

void FontConfigurationLoader::finishBeforeTeardown()
{
    FontConfigurationLoader* loader;
    {
        std::lock_guard lock(activeMutex);
        loader = active;
    }
    if (loader)
        loader->finish();
}
