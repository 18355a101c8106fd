#pragma once

#include "Bundle.h"
#include "IconRegistry.h"
#include "TestBundles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// The built Loudbar bundle, and copies of it beside a "Skins" folder of the test's making.
namespace LoudbarSupport {

inline QString builtBundle()
{
    return QStringLiteral(SUITE_PRODUCTS_DIR "/Loudbar.dockling");
}

inline QString shippedSkins()
{
    return QStringLiteral(SUITE_PRODUCTS_DIR "/Skins");
}

inline const QStringList& skinFiles()
{
    static const QStringList files{"volume0.icns", "volume1.icns", "volume2.icns", "volume3.icns",
                                   "volume4.icns", "volume5.icns", "volume6.icns", "mute.icns"};
    return files;
}

// A copy of the bundle in a folder of its own; its "Skins" folder is that folder's "Skins".
inline QString bundleCopy()
{
    return TestBundles::copyBundle(builtBundle());
}

inline QString skinsBeside(const QString& bundle)
{
    const QString skins = QFileInfo(bundle).absolutePath() + QStringLiteral("/Skins");
    QDir().mkpath(skins);
    return skins;
}

// A skin folder holding the shipped skin's eight files (or those of `files`).
inline QString makeSkin(const QString& skins, const QString& name, const QString& from = QStringLiteral("Plain"),
                        const QStringList& files = skinFiles())
{
    const QString folder = skins + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    for (const QString& file : files)
        QFile::copy(shippedSkins() + QLatin1Char('/') + from + QLatin1Char('/') + file, folder + QLatin1Char('/') + file);
    return folder;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace LoudbarSupport
