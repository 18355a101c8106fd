#pragma once

#include "ArchiveObject.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// Writes a sequential archive (layout in ArchiveFormat.h): values one after another, each with
// its type code, objects with their class name. The same data always gives the same bytes.
//
// Objects are QVariants: QString (a null string is nil), QByteArray, bool and the integer and
// floating types (as Number), QVariantList, QStringList, QVariantMap, ArchiveObjectPtr, and the
// value classes of ArchiveRegistry; an invalid QVariant is nil. Any other type, or nesting
// deeper than the format allows, makes the writer fail; after a failure it writes nothing more.
class ArchiveWriter
{
public:
    ArchiveWriter();

    void encodeInt(qint32 value);          // "i"
    void encodeBool(bool value);           // "c"
    void encodeInt64(qint64 value);        // "q"
    void encodeFloat(float value);         // "f"
    void encodeDouble(double value);       // "d"
    void encodeFloatPair(float first, float second); // "{?=ff}"

    void encodeObject(const QVariant& object);
    void encodeObject(const ArchiveObjectPtr& object);
    void encodeString(const QString& text) { encodeObject(QVariant(text)); }
    void encodeData(const QByteArray& data);
    template<class T>
    void encodeArrayOf(const QList<std::shared_ptr<T>>& objects)
    {
        QVariantList list;
        list.reserve(objects.size());
        // An array never holds nil: a null pointer is left out.
        for (const std::shared_ptr<T>& object : objects) {
            if (object)
                list.append(QVariant::fromValue(ArchiveObjectPtr(object)));
        }
        encodeObject(QVariant(list));
    }

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void fail(const QString& why);

    // The archive so far (only whole when ok()).
    QByteArray data() const { return m_bytes; }

    // A whole archive of one root object.
    static std::optional<QByteArray> archive(const QVariant& root, QString* error = nullptr);
    static std::optional<QByteArray> archive(const ArchiveObjectPtr& root, QString* error = nullptr);

private:
    void writeTypeCode(const char* code);
    void writeU32(quint32 value);
    void writeBytes(const QByteArray& bytes);
    void writeClassName(const QString& name);
    void beginObject(const QString& className);

    QByteArray m_bytes;
    QString m_error;
    int m_depth = 0;
};
