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
    // Writers look value classes up by type for every value they write.
    QHash<int, const ValueClass*> valuesByType;

    void addValue(const ValueClass& valueClass)
    {
        ValueClass& stored = values[valueClass.name];
        stored = valueClass;
        valuesByType.insert(valueClass.type.id(), &stored);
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
    return t.valuesByType.value(type.id(), nullptr);
}

} // namespace ArchiveRegistry
