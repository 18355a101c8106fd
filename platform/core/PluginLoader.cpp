/*
 * Opens a plug-in, asks its exported function for the class table and copies the names and
 * protocols into a PluginLoader, checking counts, pointers and names on the way. The finished
 * loader goes into a process-wide cache keyed by canonical path, and load() looks there before it
 * opens anything. A refusal returns an empty pointer, with the reason in error if the caller gave
 * one.
 */
#include "PluginLoader.h"

#include "PluginClassTable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <dlfcn.h>

namespace {

// Bounds on what a plug-in's table may claim, so a broken one cannot make the host walk off.
constexpr quint32 kMaxClasses = 1024;
constexpr int kMaxProtocols = 64;
constexpr size_t kMaxNameLength = 256;

QHash<QString, std::shared_ptr<PluginLoader>>& loaded()
{
    static QHash<QString, std::shared_ptr<PluginLoader>> cache;
    return cache;
}

bool readName(const char* text, QString* out)
{
    if (!text)
        return false;
    // Looks at no more than 257 bytes, one past the limit, so a name of 256 bytes passes while a
    // longer or unterminated one is refused.
    const size_t length = strnlen(text, kMaxNameLength + 1);
    if (length == 0 || length > kMaxNameLength)
        return false;
    *out = QString::fromUtf8(text, qsizetype(length));
    return true;
}

} // namespace

std::shared_ptr<PluginLoader> PluginLoader::load(const QString& path, QString* error)
{
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return std::shared_ptr<PluginLoader>();
    };

    const QFileInfo info(path);
    if (!info.isFile())
        return failed(QStringLiteral("%1 is not a file").arg(path));
    // Symbolic links and relative paths to one file give the same key, and so the same loader.
    const QString key = info.canonicalFilePath();
    if (const auto it = loaded().constFind(key); it != loaded().cend())
        return *it;

    void* handle = dlopen(QFile::encodeName(key).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return failed(QString::fromLocal8Bit(dlerror()));
    dlerror();
    const auto registration = reinterpret_cast<PluginRegistrationFunction>(dlsym(handle, kPluginRegistrationSymbol));
    if (!registration) {
        dlclose(handle);
        return failed(QStringLiteral("%1 does not export %2").arg(key, QLatin1String(kPluginRegistrationSymbol)));
    }

    const PluginClassTable* table = registration();
    const auto badTable = [&](const QString& why) {
        // The code may already have run static initialisers; keeping it loaded is the safe choice.
        return failed(QStringLiteral("%1: %2").arg(key, why));
    };
    if (!table)
        return badTable(QStringLiteral("no class table"));
    if (table->abiVersion != kPluginAbiVersion)
        return badTable(QStringLiteral("class table version %1, expected %2").arg(table->abiVersion).arg(kPluginAbiVersion));
    if (table->classCount > kMaxClasses || (table->classCount > 0 && !table->classes))
        return badTable(QStringLiteral("a class table of %1 classes is not valid").arg(table->classCount));

    std::shared_ptr<PluginLoader> loader(new PluginLoader);
    loader->m_path = key;
    for (quint32 i = 0; i < table->classCount; ++i) {
        const PluginClassEntry& entry = table->classes[i];
        QString name;
        if (!readName(entry.name, &name) || !entry.create)
            return badTable(QStringLiteral("class %1 of the table is not valid").arg(i));
        QStringList protocols;
        if (entry.protocols) {
            int n = 0;
            // A list of 64 protocols passes when its entry 64 is the null end; a name found there
            // is one too many and refuses the table.
            for (; n <= kMaxProtocols && entry.protocols[n]; ++n) {
                QString protocol;
                if (n == kMaxProtocols || !readName(entry.protocols[n], &protocol))
                    return badTable(QStringLiteral("the protocols of class %1 are not valid").arg(name));
                protocols.append(protocol);
            }
        }
        loader->m_classes.append(PluginClass(name, protocols, entry.create));
    }
    // Reached only with the whole table accepted, so a refused plug-in leaves no entry and a later
    // load() checks it again.
    loaded().insert(key, loader);
    return loader;
}

QStringList PluginLoader::classNames() const
{
    QStringList names;
    for (const PluginClass& c : m_classes)
        names.append(c.name());
    return names;
}

// The first class of that name wins. The pointer leads into this loader's own list, so it holds as
// long as the loader does.
const PluginClass* PluginLoader::classNamed(const QString& name) const
{
    for (const PluginClass& c : m_classes) {
        if (c.name() == name)
            return &c;
    }
    return nullptr;
}
