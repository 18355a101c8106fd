/*
 * Asks Qt for an image check and a tray icon early and throws both results away, as only the
 * asking matters.
 */
#include "StartWarmUps.h"

#include <QBuffer>
#include <QImageReader>
#include <QtGui/private/qgenericunixthemes_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformsystemtrayicon.h>
#include <qpa/qplatformtheme.h>

#include <cstring>
#include <memory>

void StartWarmUps::loadImagePlugins()
{
    // Nothing to read: the plug-ins are asked all the same.
    QBuffer nothing;
    QImageReader(&nothing, "png").canRead();
}

QPlatformTheme* StartWarmUps::desktopTheme()
{
    // Private headers fit one Qt version only, so the running library's version string must equal
    // the one compiled against.
    static const bool builtForThisQt = std::strcmp(qVersion(), QT_VERSION_STR) == 0;
    return builtForThisQt ? QGuiApplicationPrivate::platformTheme() : nullptr;
}

void StartWarmUps::askBusForTray()
{
    QPlatformTheme* theme = desktopTheme();
    if (dynamic_cast<QGenericUnixTheme*>(theme) || dynamic_cast<QGnomeTheme*>(theme))
        std::unique_ptr<QPlatformSystemTrayIcon>(theme->createPlatformSystemTrayIcon());
}
