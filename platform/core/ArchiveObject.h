#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

class ArchiveReader;
class ArchiveWriter;

// An object that writes itself into a sequential archive and reads itself back, field by field
// in a fixed order. Its class name is written before its fields and selects, when reading, the
// factory registered under that name (ArchiveRegistry).
class ArchiveObject
{
public:
    virtual ~ArchiveObject();

    virtual QString archiveClassName() const = 0;
    // May tidy the object before writing it (fields not in use are cleared, not written).
    virtual void encodeWithArchiver(ArchiveWriter& writer) = 0;
    // Runs on an object fresh from its factory. A reader that finds bad data calls reader.fail();
    // the object is then thrown away.
    virtual void initWithArchiver(ArchiveReader& reader) = 0;
};

using ArchiveObjectPtr = std::shared_ptr<ArchiveObject>;
Q_DECLARE_METATYPE(ArchiveObjectPtr)
