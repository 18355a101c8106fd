#include "StartWarmUp.h"

#include "StartWarmUps.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <qpa/qplatformtheme.h>

namespace {

std::mutex activeMutex;
StartWarmUp* active = nullptr;
std::once_flag preRoutineAdded;

void lookUpWarningIcon()
{
    // Without an icon theme the style draws its own warning icon and looks nothing up.
    const QPlatformTheme* theme = StartWarmUps::desktopTheme();
    if (!theme
        || (theme->themeHint(QPlatformTheme::SystemIconThemeName).toString().isEmpty()
            && theme->themeHint(QPlatformTheme::SystemIconFallbackThemeName).toString().isEmpty()))
        return;
    QIcon::fromTheme(QStringLiteral("dialog-warning")).isNull();
}

void loadImagePlugins()
{
    // Only buttons with icons read an image file at the alert.
    const QPlatformTheme* theme = StartWarmUps::desktopTheme();
    if (!theme || !theme->themeHint(QPlatformTheme::DialogButtonBoxButtonsHaveIcons).toBool())
        return;
    StartWarmUps::loadImagePlugins();
}

} // namespace

StartWarmUp::StartWarmUp()
{
    {
        const std::lock_guard lock(activeMutex);
        if (!active)
            active = this;
    }
    // Called by every QCoreApplication as it is made, once its platform integration exists.
    std::call_once(preRoutineAdded, [] { qAddPreRoutine(&StartWarmUp::platformReady); });
}

StartWarmUp::~StartWarmUp()
{
    waitForAll();
    const std::lock_guard lock(activeMutex);
    if (active == this)
        active = nullptr;
}

void StartWarmUp::wait(Job job)
{
    const std::lock_guard lock(m_mutex);
    if (m_threads[job].joinable())
        m_threads[job].join();
}

void StartWarmUp::waitForAll()
{
    for (const Job job : {TrayAnswer, WarningIcon, ImagePlugins})
        wait(job);
}

void StartWarmUp::platformReady()
{
    // Only a GUI application has a desktop theme, icons and images; a console one has no platform name.
    if (QGuiApplication::platformName().isEmpty())
        return;
    const std::lock_guard lock(activeMutex);
    if (!active)
        return;
    {
        const std::lock_guard threadLock(active->m_mutex);
        std::array<std::thread, 3>& threads = active->m_threads;
        if (threads[TrayAnswer].joinable())
            return;
        threads[TrayAnswer] = std::thread(StartWarmUps::askBusForTray);
        threads[WarningIcon] = std::thread(lookUpWarningIcon);
        threads[ImagePlugins] = std::thread(loadImagePlugins);
    }
    // The theme, the icon loader and the plug-ins go with the application: the threads must be done first.
    qAddPostRoutine(&StartWarmUp::finishBeforeTeardown);
}

void StartWarmUp::finishBeforeTeardown()
{
    const std::lock_guard lock(activeMutex);
    if (active)
        active->waitForAll();
}
