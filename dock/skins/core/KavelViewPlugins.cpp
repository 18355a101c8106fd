#include "KavelViewPlugins.h"

#include "Bundle.h"
#include "PluginLoader.h"
#include "ViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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
    // The application's own plug-ins do not change while it runs: the folder is read once and
    // each type is looked up once, however many tabs a dock has.
    static QHash<QString, const PluginClass*> principals;
    const auto known = principals.constFind(viewType);
    if (known != principals.cend())
        return *known;
    const PluginClass* principal = nullptr;
    const QDir folder(viewsFolder());
    const QFileInfoList bundles =
        folder.entryInfoList({QStringLiteral("*.klview")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : bundles) {
        if (info.completeBaseName() != viewType)
            continue;
        const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(info.absoluteFilePath());
        QString why;
        principal = bundle ? bundle->principalClassConformingTo(ViewController::kProtocolName, &why) : nullptr;
        if (!principal)
            qWarning().noquote() << "KavelViewPlugins: view" << viewType << "refused:" << why;
        break;
    }
    // Names come from documents: only as many are remembered as a dock could sensibly use.
    if (principals.size() < 256)
        principals.insert(viewType, principal);
    return principal;
}

QWidget* makePlaceholderView(const QString& viewType)
{
    auto* label = new QLabel(QObject::tr("This tab needs the view “%1”, which is not installed.").arg(viewType));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace KavelViewPlugins
