/*
 * Builds skin bundles on disk for tests and tells where installed skins live. A bundle gets its
 * folders first, then an Info.plist, then a link to the test skin's shared code.
 */
#include "DockTestSupport.h"

#include "LibraryPaths.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DockTestSupport {

QString testSkinExecutable()
{
    return QStringLiteral(DOCK_TEST_SKIN_BUNDLE "/Contents/Linux/TestSkin");
}

QString makeSkinBundle(const QString& folder, const QString& relativeName, const QString& principalClass,
                       const QString& extension)
{
    const QString bundle = folder + QLatin1Char('/') + relativeName + QLatin1Char('.') + extension;
    QDir().mkpath(bundle + QLatin1String("/Contents/Linux"));
    QDir().mkpath(bundle + QLatin1String("/Contents/Resources"));
    // relativeName may contain folders, and CFBundleName takes only its last part: "Skins/Metal"
    // gives "Metal".
    const QVariantMap info{{QStringLiteral("CFBundleExecutable"), QStringLiteral("TestSkin")},
                           {QStringLiteral("CFBundleName"), QFileInfo(relativeName).fileName()},
                           {QStringLiteral("NSPrincipalClass"), principalClass}};
    PropertyList::write(info, bundle + QLatin1String("/Contents/Info.plist"));
    // The link's name must equal CFBundleExecutable above. Bundles differ by their principal
    // class, not by their code.
    QFile::link(testSkinExecutable(), bundle + QLatin1String("/Contents/Linux/TestSkin"));
    return bundle;
}

QString installedSkinsFolder()
{
    return LibraryPaths::library() + QLatin1String("/KavelDock/SkinsInstalled");
}

} // namespace DockTestSupport
