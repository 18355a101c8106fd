#include "KavelStartWarmup.h"

#include "StartWarmUps.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>

KavelStartWarmup::KavelStartWarmup() : m_thread(&KavelStartWarmup::warm)
{
    if (QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons))
        m_iconTheme = std::thread(&KavelStartWarmup::lookUpCancelIcon);
}

KavelStartWarmup::~KavelStartWarmup()
{
    waitForIconTheme();
    if (m_thread.joinable())
        m_thread.join();
}

void KavelStartWarmup::waitForIconTheme()
{
    if (m_iconTheme.joinable())
        m_iconTheme.join();
}

void KavelStartWarmup::warm()
{
    // The session bus connection is made once for the process; the claim then only asks for the name.
    QDBusConnection::sessionBus();
    StartWarmUps::loadImagePlugins();
    // The MIME database is read on its first use.
    QMimeDatabase().mimeTypeForFile(QStringLiteral("warm.txt"), QMimeDatabase::MatchExtension);
}

void KavelStartWarmup::lookUpCancelIcon()
{
    // The name Qt's common style asks the theme for; Qt keeps the theme and what it found.
    QIcon::fromTheme(QStringLiteral("dialog-cancel")).isNull();
}
