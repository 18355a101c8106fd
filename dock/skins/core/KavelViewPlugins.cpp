#include "KavelViewPlugins.h"

#include "Bundle.h"
#include "PluginLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace KavelViewPlugins {

QString viewsFolder()
{
    return Bundle::mainBundle().builtInPlugInsPath() + QStringLiteral("/Views");
}

const PluginClass* principalClassForType(const QString& viewType)
{
    if (viewType.isEmpty())
        return nullptr;
    const QDir folder(viewsFolder());
    const QFileInfoList bundles =
        folder.entryInfoList({QStringLiteral("*.klview")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : bundles) {
        if (info.completeBaseName() != viewType)
            continue;
        const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(info.absoluteFilePath());
        return bundle ? bundle->principalClass() : nullptr;
    }
    return nullptr;
}

QWidget* makePlaceholderView(const QString& viewType)
{
    auto* label = new QLabel(QObject::tr("This tab needs the view “%1”, which is not installed.").arg(viewType));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace KavelViewPlugins
