#include "KavelViewPlugins.h"

#include "Bundle.h"
#include "PluginLoader.h"
#include "ViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QtDebug>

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
        QString why;
        const PluginClass* principal = bundle ? bundle->principalClassConformingTo(ViewController::kProtocolName, &why) : nullptr;
        if (!principal)
            qWarning().noquote() << "KavelViewPlugins: view" << viewType << "refused:" << why;
        return principal;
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
