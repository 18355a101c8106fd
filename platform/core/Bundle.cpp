#include "Bundle.h"

#include "PluginLoader.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtDebug>

namespace {

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QChar(0));
}

QString executableFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

Bundle::Bundle(const QString& path) : m_path(path)
{
    const QString infoPath = path + QLatin1String("/Contents/Info.plist");
    if (QFileInfo::exists(infoPath)) {
        QString error;
        const std::optional<QVariant> info = PropertyList::read(infoPath, &error);
        if (info && info->metaType().id() == QMetaType::QVariantMap)
            m_info = info->toMap();
        else
            qWarning().noquote() << "Bundle: cannot read" << infoPath << error;
    }
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const QString& path)
{
    static QHash<QString, std::shared_ptr<Bundle>> bundles;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return nullptr;
    const QString key = QDir::cleanPath(info.absoluteFilePath());
    std::shared_ptr<Bundle>& slot = bundles[key];
    if (!slot)
        slot.reset(new Bundle(key));
    return slot;
}

Bundle& Bundle::mainBundle()
{
    static Bundle* main = [] {
        const QFileInfo exe(executableFilePath());
        QDir dir = exe.absoluteDir();
        QString path = dir.absolutePath();
        if (dir.dirName() == QLatin1String("Linux") && dir.cdUp() && dir.dirName() == QLatin1String("Contents") && dir.cdUp())
            path = dir.absolutePath();
        return new Bundle(path);
    }();
    return *main;
}

QString Bundle::executablePath() const
{
    const QString name = m_info.value(QStringLiteral("CFBundleExecutable")).toString();
    if (!isPlainFileName(name))
        return {};
    return m_path + QLatin1String("/Contents/Linux/") + name;
}

QString Bundle::resourcePath() const
{
    return m_path + QLatin1String("/Contents/Resources");
}

QString Bundle::builtInPlugInsPath() const
{
    return m_path + QLatin1String("/Contents/PlugIns");
}

QStringList Bundle::localizationFolders() const
{
    QStringList folders;
    const auto add = [&folders](const QString& language) {
        const QString folder = language + QLatin1String(".lproj");
        if (!language.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    };
    for (const QString& language : QLocale().uiLanguages()) {
        add(language);
        add(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
        add(language.section(QLatin1Char('-'), 0, 0));
    }
    add(QStringLiteral("en"));
    add(QStringLiteral("English"));
    return folders;
}

QString Bundle::pathForResource(const QString& name, const QString& type) const
{
    if (!isPlainFileName(name) || (!type.isEmpty() && !isPlainFileName(type)))
        return {};
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString resources = resourcePath();
    QString candidate = resources + QLatin1Char('/') + file;
    if (QFileInfo::exists(candidate))
        return candidate;
    for (const QString& folder : localizationFolders()) {
        candidate = resources + QLatin1Char('/') + folder + QLatin1Char('/') + file;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QString Bundle::localizedString(const QString& key, const QString& value, const QString& table) const
{
    const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
    auto it = m_stringTables.find(tableName);
    if (it == m_stringTables.end()) {
        QVariantMap strings;
        const QString path = pathForResource(tableName, QStringLiteral("strings"));
        if (!path.isEmpty()) {
            const std::optional<QVariant> root = PropertyList::read(path);
            if (root && root->metaType().id() == QMetaType::QVariantMap)
                strings = root->toMap();
            else
                qWarning().noquote() << "Bundle: the strings table" << path << "is not a dictionary";
        }
        it = m_stringTables.insert(tableName, strings);
    }
    const QVariant found = it->value(key);
    if (found.metaType().id() == QMetaType::QString)
        return found.toString();
    return value.isEmpty() ? key : value;
}

bool Bundle::load()
{
    if (m_loader)
        return true;
    if (m_loadTried)
        return false;
    m_loadTried = true;
    const QString executable = executablePath();
    if (executable.isEmpty()) {
        qWarning().noquote() << "Bundle:" << m_path << "names no executable";
        return false;
    }
    QString error;
    m_loader = PluginLoader::load(executable, &error);
    if (!m_loader)
        qWarning().noquote() << "Bundle: cannot load" << executable << "-" << error;
    return m_loader != nullptr;
}

const PluginClass* Bundle::principalClass()
{
    const QString name = m_info.value(QStringLiteral("NSPrincipalClass")).toString();
    if (name.isEmpty() || !load())
        return nullptr;
    return m_loader->classNamed(name);
}

const PluginClass* Bundle::classNamed(const QString& name)
{
    if (!load())
        return nullptr;
    return m_loader->classNamed(name);
}
