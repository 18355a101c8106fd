/*
 * Works out how many launcher buttons fit a length, and turns paths and web addresses into labels
 * and link types. The path helpers build on one another: trailing slashes go first, then the last
 * component is cut out, then its extension is found, so labels and types agree on what an
 * extension is. The link type and the resolved link depend on what is on disk at the moment of the
 * call.
 */
#include "KavelLauncherRules.h"

#include "Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace KavelLauncherRules {

int fittingCount(float available, float fieldSpacing, float buttonExtent, float tabSpacing, float* adjustment)
{
    const float pitch = std::trunc(buttonExtent + tabSpacing);
    if (!(pitch >= 1.0f)) {
        // A template without size would divide by zero; it fits no button.
        if (adjustment)
            *adjustment = 0;
        return 0;
    }
    const float length = available + fieldSpacing;
    // With a pitch of 34, a length of 104 gives 3 buttons, remainder 2 and shortfall 32, so 3 is
    // returned with adjustment 2. A length of 132 leaves 30 and lacks only 4, so 4 is returned
    // with adjustment -4. A tie keeps the smaller count, and a negative length counts as no
    // buttons.
    const int count = std::max(0, int(std::trunc(length / pitch)));
    const float remainder = std::trunc(length - float(count) * pitch);
    const float shortfall = std::trunc(float(count + 1) * pitch - length);
    if (remainder > shortfall) {
        if (adjustment)
            *adjustment = -shortfall;
        return count + 1;
    }
    if (adjustment)
        *adjustment = remainder;
    return count;
}

namespace {

// The old path functions ignore a trailing slash.
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QString& path)
{
    const QString clean = withoutTrailingSlashes(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension of a path: what follows the last "." of the last component, when that "." is
// not the component's first character.
QString extensionOf(const QString& path)
{
    const QString component = lastComponent(path);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? component.mid(dot + 1) : QString();
}

QString deletingExtension(const QString& path)
{
    const QString clean = withoutTrailingSlashes(path);
    const QString extension = extensionOf(clean);
    // A name that ends in a bare dot has an empty extension too, so it keeps its dot.
    if (extension.isEmpty())
        return clean;
    return clean.left(clean.size() - extension.size() - 1);
}

} // namespace

QString webLinkLabel(const QString& display)
{
    static const QString endMarker = QStringLiteral("<KavelDock End>");
    QString text = display + endMarker;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text = text.mid(4);
    text = text.left(text.indexOf(endMarker));
    return deletingExtension(text);
}

QString labelForPath(const QString& path)
{
    return deletingExtension(lastComponent(path));
}

QString linkTypeForPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return KavelLinkType::Unknown;
    if (info.isDir()) {
        const QString extension = extensionOf(path);
        if (extension == QLatin1String("app"))
            return KavelLinkType::App;
        static const QString folderCharacters = QStringLiteral("1234567890 ");
        bool onlyDigits = true;
        // An empty extension never enters the loop and so counts as a folder; "Project 1.2" has
        // the extension "2" and is one as well, while "Notes.rtfd" is a file.
        for (const QChar c : extension)
            onlyDigits = onlyDigits && folderCharacters.contains(c);
        return onlyDigits ? KavelLinkType::Folder : KavelLinkType::File;
    }
    return Workspace::shared().isApplication(path) ? KavelLinkType::App : KavelLinkType::File;
}

void setAsFileButton(const QString& path, KavelItemData& item)
{
    item.setLabel(labelForPath(path));
    item.setRawLink(path);
    item.setType(linkTypeForPath(path));
}

QString resolveAliasPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // The canonical path is empty when the link leads nowhere; the link's own path is then kept.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

} // namespace KavelLauncherRules
