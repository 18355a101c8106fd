#pragma once

#include "ArchiveRegistry.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

// A sound as documents keep it: its name and the bytes of its file. Playing it is the business
// of the window side; this class only finds, holds, compares and archives it.
class ArchivedSound
{
public:
    ArchivedSound() = default;
    ArchivedSound(const QString& name, const QByteArray& data) : m_name(name), m_data(data) {}

    // The sound file of that name (with its extension, e.g. "Default.aiff") among the main bundle's
    // resources, else in ~/Library/Sounds; a null sound when there is none. The name is a file
    // name, never a path: one with a slash finds nothing.
    static ArchivedSound named(const QString& name);

    bool isNull() const { return m_name.isEmpty() && m_data.isEmpty(); }
    QString name() const { return m_name; }
    QByteArray data() const { return m_data; }

    friend bool operator==(const ArchivedSound& a, const ArchivedSound& b)
    {
        return a.m_name == b.m_name && a.m_data == b.m_data;
    }

    // Archive class "Sound": the name (String), then the bytes (Data).
    static ArchiveRegistry::ValueClass archiveValueClass();

private:
    QString m_name;
    QByteArray m_data;
};

Q_DECLARE_METATYPE(ArchivedSound)
