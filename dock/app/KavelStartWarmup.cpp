#include "KavelStartWarmup.h"

#include "StartWarmUps.h"

#include <QMimeDatabase>

KavelStartWarmup::KavelStartWarmup() : m_thread(&KavelStartWarmup::warm)
{
}

KavelStartWarmup::~KavelStartWarmup()
{
    if (m_thread.joinable())
        m_thread.join();
}

void KavelStartWarmup::warm()
{
    StartWarmUps::loadImagePlugins();
    // The MIME database is read on its first use.
    QMimeDatabase().mimeTypeForFile(QStringLiteral("warm.txt"), QMimeDatabase::MatchExtension);
}
