#include "KavelStartWarmup.h"

#include <QImageReader>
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
    // The first image read by name loads every image-format plug-in, to ask each whether it can.
    QImageReader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png")).format();
    // The MIME database is read on its first use.
    QMimeDatabase().mimeTypeForFile(QStringLiteral("warm.txt"), QMimeDatabase::MatchExtension);
}
