#include "ArchiveRegistry.h"

#include "ArchivedSound.h"

#include <QHash>
#include <map>

ArchiveObject::~ArchiveObject() = default;

namespace ArchiveRegistry {

namespace {

struct Tables
{
    // std::map keeps entries in place, so pointers handed out stay valid across later registrations.
    std::map<QString, ObjectFactory> objects;
    std::map<QString, ValueClass> values;
    QHash<int, QString> valueNamesByType;

    void addValue(const ValueClass& valueClass)
    {
        values[valueClass.name] = valueClass;
        valueNamesByType.insert(valueClass.type.id(), valueClass.name);
    }

    // Sounds need nothing beyond QtCore, so they are known from the start.
    Tables() { addValue(ArchivedSound::archiveValueClass()); }
};

Tables& tables()
{
    static Tables t;
    return t;
}

} // namespace

void registerObjectClass(const QString& name, ObjectFactory factory)
{
    tables().objects[name] = std::move(factory);
}

void registerValueClass(const ValueClass& valueClass)
{
    tables().addValue(valueClass);
}

const ObjectFactory* objectFactory(const QString& name)
{
    const Tables& t = tables();
    auto it = t.objects.find(name);
    return it == t.objects.end() ? nullptr : &it->second;
}

const ValueClass* valueClassNamed(const QString& name)
{
    const Tables& t = tables();
    auto it = t.values.find(name);
    return it == t.values.end() ? nullptr : &it->second;
}

const ValueClass* valueClassFor(QMetaType type)
{
    const Tables& t = tables();
    auto it = t.valueNamesByType.constFind(type.id());
    return it == t.valueNamesByType.cend() ? nullptr : valueClassNamed(*it);
}

} // namespace ArchiveRegistry
