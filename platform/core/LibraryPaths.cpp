#include "LibraryPaths.h"

#include <QDir>

namespace LibraryPaths {

namespace {

// A home of "/" must not give "//Library".
QString underHome(QStringView relative)
{
    QString base = home();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + relative.toString();
}

} // namespace

QString home()
{
    // Reads HOME on every call; "/" when it is unset.
    return QDir::homePath();
}

QString library()
{
    return underHome(u"Library");
}

QString preferences()
{
    return underHome(u"Library/Preferences");
}

QString applicationSupport(const QString& name)
{
    return underHome(u"Library/Application Support/") + name;
}

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return home();
    if (path.startsWith(QLatin1String("~/")))
        return underHome(QStringView(path).mid(2));
    return path;
}

} // namespace LibraryPaths
