#include "ArchiveWriter.h"

#include "ArchiveFormat.h"
#include "ArchiveRegistry.h"

#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <limits>

ArchiveWriter::ArchiveWriter()
{
    m_bytes.append(ArchiveFormat::kMagic, sizeof ArchiveFormat::kMagic);
    m_bytes.append(char(ArchiveFormat::kVersion));
}

void ArchiveWriter::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
}

void ArchiveWriter::writeTypeCode(const char* code)
{
    const size_t length = std::strlen(code);
    m_bytes.append(char(length));
    m_bytes.append(code, qsizetype(length));
}

void ArchiveWriter::writeU32(quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, 4);
}

void ArchiveWriter::writeBytes(const QByteArray& bytes)
{
    if (quint64(bytes.size()) > ArchiveFormat::kMaxLength) {
        fail(QStringLiteral("a value of %1 bytes is larger than an archive may hold").arg(bytes.size()));
        return;
    }
    writeU32(quint32(bytes.size()));
    m_bytes.append(bytes);
}

void ArchiveWriter::writeClassName(const QString& name)
{
    const QByteArray ascii = name.toLatin1();
    if (!ArchiveFormat::isValidClassName(ascii) || QString::fromLatin1(ascii) != name) {
        fail(QStringLiteral("\"%1\" is not a class name an archive can hold").arg(name));
        return;
    }
    m_bytes.append(char(ascii.size()));
    m_bytes.append(ascii);
}

void ArchiveWriter::encodeInt(qint32 value)
{
    if (!ok())
        return;
    writeTypeCode("i");
    char raw[4];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, 4);
}

void ArchiveWriter::encodeBool(bool value)
{
    if (!ok())
        return;
    writeTypeCode("c");
    m_bytes.append(value ? '\1' : '\0');
}

void ArchiveWriter::encodeInt64(qint64 value)
{
    if (!ok())
        return;
    writeTypeCode("q");
    char raw[8];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, 8);
}

void ArchiveWriter::encodeFloat(float value)
{
    if (!ok())
        return;
    writeTypeCode("f");
    char raw[4];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, 4);
}

void ArchiveWriter::encodeDouble(double value)
{
    if (!ok())
        return;
    writeTypeCode("d");
    char raw[8];
    qToLittleEndian(value, raw);
    m_bytes.append(raw, 8);
}

void ArchiveWriter::encodeFloatPair(float first, float second)
{
    if (!ok())
        return;
    writeTypeCode("{?=ff}");
    char raw[8];
    qToLittleEndian(first, raw);
    qToLittleEndian(second, raw + 4);
    m_bytes.append(raw, 8);
}

void ArchiveWriter::beginObject(const QString& className)
{
    writeTypeCode("@");
    m_bytes.append(char(ArchiveFormat::kObjectTag));
    writeClassName(className);
}

void ArchiveWriter::encodeData(const QByteArray& data)
{
    if (!ok())
        return;
    beginObject(QLatin1String(ArchiveFormat::kData));
    writeBytes(data);
}

void ArchiveWriter::encodeObject(const ArchiveObjectPtr& object)
{
    encodeObject(object ? QVariant::fromValue(object) : QVariant());
}

void ArchiveWriter::encodeObject(const QVariant& object)
{
    if (!ok())
        return;
    if (m_depth >= ArchiveFormat::kMaxDepth) {
        fail(QStringLiteral("objects are nested more than %1 deep").arg(ArchiveFormat::kMaxDepth));
        return;
    }
    struct DepthGuard
    {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_depth);

    const auto nil = [this] {
        writeTypeCode("@");
        m_bytes.append(char(ArchiveFormat::kNilTag));
    };
    if (!object.isValid()) {
        nil();
        return;
    }

    const int type = object.metaType().id();
    switch (type) {
    case QMetaType::QString: {
        const QString text = object.toString();
        if (text.isNull()) {
            nil();
            return;
        }
        beginObject(QLatin1String(ArchiveFormat::kString));
        writeBytes(text.toUtf8());
        return;
    }
    case QMetaType::QByteArray:
        encodeData(object.toByteArray());
        return;
    case QMetaType::Bool:
        beginObject(QLatin1String(ArchiveFormat::kNumber));
        encodeBool(object.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        beginObject(QLatin1String(ArchiveFormat::kNumber));
        encodeInt(object.toInt());
        return;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool fits = true;
        if (type == QMetaType::ULongLong || type == QMetaType::ULong)
            fits = object.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
        if (!fits) {
            fail(QStringLiteral("an unsigned number above the 64-bit signed range cannot be archived"));
            return;
        }
        beginObject(QLatin1String(ArchiveFormat::kNumber));
        encodeInt64(object.toLongLong());
        return;
    }
    case QMetaType::Float:
        beginObject(QLatin1String(ArchiveFormat::kNumber));
        encodeFloat(object.toFloat());
        return;
    case QMetaType::Double:
        beginObject(QLatin1String(ArchiveFormat::kNumber));
        encodeDouble(object.toDouble());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = object.toList();
        beginObject(QLatin1String(ArchiveFormat::kArray));
        if (quint64(list.size()) > ArchiveFormat::kMaxCount) {
            fail(QStringLiteral("an array of %1 objects is larger than an archive may hold").arg(list.size()));
            return;
        }
        writeU32(quint32(list.size()));
        for (const QVariant& element : list)
            encodeObject(element);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = object.toMap();
        beginObject(QLatin1String(ArchiveFormat::kDictionary));
        if (quint64(map.size()) > ArchiveFormat::kMaxCount) {
            fail(QStringLiteral("a dictionary of %1 entries is larger than an archive may hold").arg(map.size()));
            return;
        }
        writeU32(quint32(map.size()));
        // QVariantMap iterates in key order, which keeps the bytes stable.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A null key would be written as nil; the reader needs a string.
            encodeObject(QVariant(it.key().isNull() ? QStringLiteral("") : it.key()));
            encodeObject(it.value());
        }
        return;
    }
    default:
        break;
    }

    if (object.metaType() == QMetaType::fromType<ArchiveObjectPtr>()) {
        const ArchiveObjectPtr archivable = object.value<ArchiveObjectPtr>();
        if (!archivable) {
            nil();
            return;
        }
        beginObject(archivable->archiveClassName());
        archivable->encodeWithArchiver(*this);
        return;
    }
    if (const ArchiveRegistry::ValueClass* valueClass = ArchiveRegistry::valueClassFor(object.metaType())) {
        if (valueClass->isNil && valueClass->isNil(object)) {
            nil();
            return;
        }
        beginObject(valueClass->name);
        valueClass->encode(*this, object);
        return;
    }
    fail(QStringLiteral("values of type %1 cannot be archived").arg(QLatin1String(object.metaType().name())));
}

std::optional<QByteArray> ArchiveWriter::archive(const QVariant& root, QString* error)
{
    ArchiveWriter writer;
    writer.encodeObject(root);
    if (!writer.ok()) {
        if (error)
            *error = writer.errorString();
        return std::nullopt;
    }
    return writer.data();
}

std::optional<QByteArray> ArchiveWriter::archive(const ArchiveObjectPtr& root, QString* error)
{
    return archive(root ? QVariant::fromValue(root) : QVariant(), error);
}
