#pragma once

#include "ArchiveObject.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>

// The classes a sequential archive can hold besides its built-in ones (String, Data, Number,
// Array, Dictionary). Object classes are ArchiveObject subclasses made by a factory; value classes
// are QVariant types written and read by a pair of functions (colours, fonts, images, sounds).
// A reader makes objects only of the registered classes its caller allows.
// Registering a name again replaces the earlier entry. Main thread only.
namespace ArchiveRegistry {

using ObjectFactory = std::function<ArchiveObjectPtr()>;

struct ValueClass
{
    QString name;
    QMetaType type;
    // True when the value is written as nil (an invalid colour, a null image); may be empty.
    std::function<bool(const QVariant&)> isNil;
    std::function<void(ArchiveWriter&, const QVariant&)> encode;
    // Reads the fields encode wrote; reports bad data through reader.fail().
    std::function<QVariant(ArchiveReader&)> decode;
};

void registerObjectClass(const QString& name, ObjectFactory factory);
void registerValueClass(const ValueClass& valueClass);

// Nullptr when the name is not registered.
const ObjectFactory* objectFactory(const QString& name);
const ValueClass* valueClassNamed(const QString& name);
const ValueClass* valueClassFor(QMetaType type);

} // namespace ArchiveRegistry
