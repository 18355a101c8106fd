#pragma once

#include "ArchiveObject.h"

#include <QByteArray>
#include <QByteArrayView>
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
    void encodeString(const QString& text); // a null string is nil
    void encodeData(const QByteArray& data);
    // A Data object of size bytes that the caller writes at the address returned, before the
    // next encode; null after a failure (a size larger than an archive may hold fails).
    char* encodeDataInPlace(qsizetype size);
    template<class T>
    void encodeArrayOf(const QList<std::shared_ptr<T>>& objects)
    {
        // An array never holds nil: a null pointer is left out.
        qsizetype count = 0;
        for (const std::shared_ptr<T>& object : objects)
            count += object ? 1 : 0;
        if (!beginArray(count))
            return;
        for (const std::shared_ptr<T>& object : objects) {
            if (object)
                encodeArchivable(*object);
        }
        endArray();
    }

    // A Data object holding a whole archive of one root object, built in place: the same bytes
    // as encodeData(*archive(root)) without a second buffer and copy.
    void encodeArchiveData(const QVariant& root);
    void encodeArchiveData(const ArchiveObjectPtr& root);
    // An Array of exactly count objects, written by the calls up to endArray().
    bool beginArray(qsizetype count);
    void endArray() { --m_depth; }

    // Room for an archive of about this many bytes, so a large one is not copied as it grows.
    void reserve(qsizetype bytes);

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void fail(const QString& why);

    // The archive so far (only whole when ok()).
    QByteArray data() const { return m_bytes.first(m_size); }
    // The whole archive, leaving the writer empty; nothing after a failure.
    std::optional<QByteArray> take(QString* error = nullptr);

    // A whole archive of one root object.
    static std::optional<QByteArray> archive(const QVariant& root, QString* error = nullptr);
    static std::optional<QByteArray> archive(const ArchiveObjectPtr& root, QString* error = nullptr);

private:
    // Room for n more bytes at the end; the bytes are written in place.
    char* room(qsizetype n)
    {
        if (n > m_bytes.size() - m_size)
            grow(n);
        char* at = m_bytes.data() + m_size;
        m_size += n;
        return at;
    }
    void grow(qsizetype n);
    void resizeBuffer(qsizetype bytes);
    void append(const char* bytes, qsizetype n);
    void writeU32(quint32 value);
    void writeBytes(const char* bytes, qsizetype n);
    // The type code "@", the object tag and a class name known to be valid.
    void beginObject(QByteArrayView className);
    bool writeClassName(const QString& name);
    void writeNil();
    bool enterObject();
    void encodeArchivable(ArchiveObject& object);
    template<class Root>
    void encodeNestedArchive(const Root& root);
    QByteArray takeData();

    // m_bytes is the buffer; its first m_size bytes are the archive.
    QByteArray m_bytes;
    qsizetype m_size = 0;
    QString m_error;
    int m_depth = 0;
};
