#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// One class of a loaded plug-in, as its class table describes it.
class PluginClass
{
public:
    PluginClass(const QString& name, const QStringList& protocols, QObject* (*create)())
        : m_name(name), m_protocols(protocols), m_create(create)
    {
    }

    QString name() const { return m_name; }
    QStringList protocols() const { return m_protocols; }
    bool conformsTo(const QString& protocol) const { return m_protocols.contains(protocol); }
    // A new object of the class, owned by the caller; nullptr when the factory made none.
    QObject* instantiate() const { return m_create(); }

private:
    QString m_name;
    QStringList m_protocols;
    QObject* (*m_create)();
};

// Loads a plug-in's shared object with dlopen(RTLD_NOW | RTLD_LOCAL) and takes its class table
// (PluginClassTable.h). A plug-in once loaded stays loaded for the life of the process, and
// loading the same file again gives the same loader.
class PluginLoader
{
public:
    // Nothing, with the reason in error, when the file cannot be loaded, does not export the
    // registration function, or hands over a table that is not valid.
    static std::shared_ptr<PluginLoader> load(const QString& path, QString* error = nullptr);

    QString path() const { return m_path; }
    QStringList classNames() const;
    const PluginClass* classNamed(const QString& name) const;

private:
    PluginLoader() = default;

    QString m_path;
    QList<PluginClass> m_classes;
};
