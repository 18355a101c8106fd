#pragma once

#include "ArchiveObject.h"
#include "ArchiveRegistry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

// Reads a sequential archive written by ArchiveWriter, value by value in the writer's order.
// Every value's type code is checked against what the caller asks for, and objects are made only
// of the built-in classes (String, Data, Number, Array, Dictionary) and of the registered classes
// the caller allows. Counts, lengths and nesting are bounded by ArchiveFormat.h.
//
// The first fault (wrong magic, truncation, wrong type code or class, a bound exceeded, bad UTF-8)
// stops the reader: errorString() tells what and where, and every later decode returns an empty
// value at once. Callers check ok() at the end and throw away whatever they read.
class ArchiveReader
{
public:
    ArchiveReader(const QByteArray& data, const QStringList& allowedClasses);

    qint32 decodeInt();                          // "i"
    bool decodeBool();                           // "c"
    qint64 decodeInt64();                        // "q"
    float decodeFloat();                         // "f"
    double decodeDouble();                       // "d"
    std::pair<float, float> decodeFloatPair();   // "{?=ff}"

    // Any object; nil is an invalid QVariant. Built-in classes come back as QString, QByteArray,
    // bool/int/qint64/float/double, QVariantList and QVariantMap; archivable objects as ArchiveObjectPtr.
    QVariant decodeObject();
    // A String object (never null, "" stays empty-but-not-null) or nil (a null QString).
    QString decodeString();
    // A Data object or nil (empty).
    QByteArray decodeData();
    // The same, as a view of the archive's own bytes: valid while the data the reader was made
    // with lives unchanged, for a value made from the bytes at once (an image's pixels).
    QByteArrayView decodeDataView();
    // An Array or Dictionary object; nil gives an empty container.
    QVariantList decodeArray();
    QVariantMap decodeDictionary();

    // An archivable object of class T (or a subclass), or nil (nullptr).
    template<class T>
    std::shared_ptr<T> decodeObjectOf()
    {
        const QVariant object = decodeObject();
        if (!ok() || !object.isValid())
            return nullptr;
        std::shared_ptr<T> typed;
        if (object.metaType() == QMetaType::fromType<ArchiveObjectPtr>())
            typed = std::dynamic_pointer_cast<T>(object.value<ArchiveObjectPtr>());
        if (!typed)
            failWrongClass();
        return typed;
    }

    // An Array whose every element is an archivable object of class T; nil gives an empty list.
    template<class T>
    QList<std::shared_ptr<T>> decodeArrayOf()
    {
        QList<std::shared_ptr<T>> typed;
        decodeObjectArray([&typed](qsizetype count) { typed.reserve(count); },
                          [&typed](const ArchiveObjectPtr& element) {
                              std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(element);
                              if (!object)
                                  return false;
                              typed.append(std::move(object));
                              return true;
                          });
        if (!ok())
            return {};
        return typed;
    }

    // A registered value class of type T, or nil (nothing).
    template<class T>
    std::optional<T> decodeValueOf()
    {
        const QVariant object = decodeObject();
        if (!ok() || !object.isValid())
            return std::nullopt;
        if (object.metaType() != QMetaType::fromType<T>()) {
            failWrongClass();
            return std::nullopt;
        }
        return object.value<T>();
    }

    bool atEnd() const { return m_pos == m_data.size(); }
    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Records the first fault, with the position reached.
    void fail(const QString& why);

    // A whole archive: one root object and nothing after it. Nothing on any fault.
    static std::optional<QVariant> unarchive(const QByteArray& data, const QStringList& allowedClasses,
                                             QString* error = nullptr);
    // As unarchive, but the Data values of the result point into `data` instead of holding a copy
    // of their bytes: they are valid only while `data` lives unchanged. For an archive whose Data
    // blocks are read once and dropped (a document's blocks, megabytes each).
    static std::optional<QVariant> unarchiveReferringToData(const QByteArray& data,
                                                            const QStringList& allowedClasses,
                                                            QString* error = nullptr);
    // A whole archive whose root is a non-nil object of class T.
    template<class T>
    static std::shared_ptr<T> unarchiveObjectOf(const QByteArray& data, const QStringList& allowedClasses,
                                                QString* error = nullptr)
    {
        ArchiveReader reader(data, allowedClasses);
        std::shared_ptr<T> root = reader.decodeObjectOf<T>();
        if (reader.ok() && !root)
            reader.fail(QStringLiteral("the archive's root object is nil"));
        reader.checkAtEnd();
        if (!reader.ok()) {
            if (error)
                *error = reader.errorString();
            return nullptr;
        }
        return root;
    }

private:
    static std::optional<QVariant> unarchiveRoot(const QByteArray& data, const QStringList& allowedClasses,
                                                 bool dataRefersToInput, QString* error);
    // What a class name read from the data stands for, looked up once per name and reader.
    struct KnownClass
    {
        QByteArray name;
        const ArchiveRegistry::ObjectFactory* factory = nullptr;
        const ArchiveRegistry::ValueClass* valueClass = nullptr;
        bool allowed = false;
    };

    // The next bytes, in place; false (with the reader failed) when the archive ends first.
    bool take(void* out, qsizetype size)
    {
        if (!ok())
            return false;
        if (size > m_data.size() - m_pos) {
            failTooShort();
            return false;
        }
        std::memcpy(out, m_bytes + m_pos, size_t(size));
        m_pos += size;
        return true;
    }
    bool readU8(quint8* out) { return take(out, 1); }
    bool readU32(quint32* out)
    {
        char raw[4];
        if (!take(raw, 4))
            return false;
        *out = qFromLittleEndian<quint32>(raw);
        return true;
    }
    void failTooShort();
    QByteArrayView readTypeCode();
    bool expectTypeCode(const char* code);
    // A one-byte type code, checked in place when it and a body of bodySize bytes are there;
    // otherwise expectTypeCode() names what was found (or that the archive ended).
    bool expectCode(char code, qsizetype bodySize)
    {
        if (ok() && m_data.size() - m_pos >= 2 + bodySize && m_bytes[m_pos] == 1 && m_bytes[m_pos + 1] == code) {
            m_pos += 2;
            return true;
        }
        const char text[2] = {code, 0};
        return expectTypeCode(text);
    }
    bool readLength(quint32* out);
    bool readCount(quint32* out, qsizetype smallestElement);
    // The start of an object: true with an empty name for nil, with the class name for an
    // object; false on a fault.
    bool readObjectHead(QByteArrayView* name);
    QVariant decodeObjectBody(QByteArrayView name);
    QString readStringBody();
    void readDictionaryBody(QVariantMap* map);
    // Valid until the next name is added.
    const KnownClass& knownClass(QByteArrayView name);
    void decodeObjectArray(const std::function<void(qsizetype)>& reserve,
                           const std::function<bool(const ArchiveObjectPtr&)>& add);
    QVariant readNumberBody();
    void failWrongClass();
    void checkAtEnd();

    QByteArray m_data;
    const char* m_bytes = nullptr;
    bool m_dataRefersToInput = false;
    qsizetype m_pos = 0;
    QSet<QString> m_allowed;
    QList<KnownClass> m_known;
    // Short texts read lately, with their bytes as the archive holds them.
    struct RecentString
    {
        QString text;
        quint32 length = 0;
        char bytes[24];
    };
    static constexpr int kRecentStrings = 64;
    std::array<RecentString, kRecentStrings> m_recentStrings;
    QString m_error;
    QByteArrayView m_lastClass; // class of the last object decoded (in the data), for messages
    int m_depth = 0;
};
