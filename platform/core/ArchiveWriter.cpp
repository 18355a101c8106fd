/*
 * Turns values into the bytes of a sequential archive, appended to one growing buffer behind a
 * header the constructor writes. The encode methods do nothing once an error is recorded, so
 * callers can chain them and test ok() at the end. Objects go through encodeObject, which picks a
 * form by the variant's type and recurses into lists, maps and registered classes while m_depth
 * bounds the nesting. Helpers claim space with room() and fill it in place, so an address from
 * room() holds only until the next claim. take() or archive() hands the bytes out.
 */
#include "ArchiveWriter.h"

#include "ArchiveFormat.h"
#include "ArchiveRegistry.h"
#include "LargePageHeap.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Type codes as written: their length byte, then the code.
constexpr char kCodeInt[] = "\x01i";
// The literal is split because c, f and d are hex digits: "\x01c" would be read as one escape, not
// as a length byte and a letter.
constexpr char kCodeBool[] = "\x01" "c";
constexpr char kCodeInt64[] = "\x01q";
constexpr char kCodeFloat[] = "\x01" "f";
constexpr char kCodeDouble[] = "\x01" "d";
constexpr char kCodeFloatPair[] = "\x06{?=ff}";
constexpr char kNil[] = {1, '@', char(ArchiveFormat::kNilTag)};

// Leaves out the terminating zero of a string literal. kNil is a plain array without one, so it is
// measured with sizeof instead.
template<size_t N>
constexpr qsizetype codeSize(const char (&)[N])
{
    return qsizetype(N - 1);
}

} // namespace

ArchiveWriter::ArchiveWriter()
{
    append(ArchiveFormat::kMagic, sizeof ArchiveFormat::kMagic);
    *room(1) = char(ArchiveFormat::kVersion);
}

// Keeps the first reason, since later failures tend to follow from it. The reason must not be
// empty: ok() tests this very string.
void ArchiveWriter::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
}

// With 250 of 256 bytes used and 10 more wanted, the candidates are 260, 512 and 256, so the
// buffer becomes 512.
void ArchiveWriter::grow(qsizetype n)
{
    // Doubling keeps appends cheap; the spare room is given back in takeData().
    resizeBuffer(std::max<qsizetype>({m_size + n, 2 * m_bytes.size(), 256}));
}

void ArchiveWriter::reserve(qsizetype bytes)
{
    if (bytes > m_bytes.size())
        resizeBuffer(bytes);
}

// Resizing can move the buffer, which makes earlier addresses into it stale. The new size must not
// be below m_size, or the unsigned length of the spare part would wrap.
void ArchiveWriter::resizeBuffer(qsizetype bytes)
{
    m_bytes.resize(bytes);
    // Megabytes of archive are written once, front to back: fewer, larger page faults.
    LargePageHeap::adviseBuffer(m_bytes.data() + m_size, std::size_t(bytes - m_size));
}

void ArchiveWriter::append(const char* bytes, qsizetype n)
{
    std::memcpy(room(n), bytes, size_t(n));
}

// Cuts the spare room off before handing the buffer over. The header is written only by the
// constructor, so a writer emptied here cannot start a second archive.
QByteArray ArchiveWriter::takeData()
{
    m_bytes.resize(m_size);
    m_bytes.squeeze();
    QByteArray bytes = std::move(m_bytes);
    m_bytes = QByteArray();
    m_size = 0;
    return bytes;
}

void ArchiveWriter::writeU32(quint32 value)
{
    qToLittleEndian(value, room(4));
}

void ArchiveWriter::writeBytes(const char* bytes, qsizetype n)
{
    // The cast turns a negative size into a huge one, so one comparison rejects both.
    if (quint64(n) > ArchiveFormat::kMaxLength) {
        fail(QStringLiteral("a value of %1 bytes is larger than an archive may hold").arg(n));
        return;
    }
    writeU32(quint32(n));
    append(bytes, n);
}

// Claims the whole prefix at once: three tag bytes, a length byte and the name, so a 4-letter name
// takes 8 bytes. The length must fit in that single byte.
void ArchiveWriter::beginObject(QByteArrayView className)
{
    char* at = room(4 + className.size());
    at[0] = 1;
    at[1] = '@';
    at[2] = char(ArchiveFormat::kObjectTag);
    at[3] = char(className.size());
    std::memcpy(at + 4, className.data(), size_t(className.size()));
}

// Checks names that come from objects and registrations, unlike beginObject, which takes the
// format's own. Nothing is written for a bad name, and false tells the caller to skip the fields.
bool ArchiveWriter::writeClassName(const QString& name)
{
    const qsizetype length = name.size();
    bool valid = length > 0 && length <= ArchiveFormat::kMaxClassNameLength;
    for (qsizetype i = 0; valid && i < length; ++i) {
        const char16_t c = name.at(i).unicode();
        valid = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    }
    if (!valid) {
        fail(QStringLiteral("\"%1\" is not a class name an archive can hold").arg(name));
        return false;
    }
    char* at = room(4 + length);
    at[0] = 1;
    at[1] = '@';
    at[2] = char(ArchiveFormat::kObjectTag);
    at[3] = char(length);
    // The check above left only ASCII letters, digits and underscores, so narrowing each character
    // to a byte loses nothing.
    for (qsizetype i = 0; i < length; ++i)
        at[4 + i] = char(name.at(i).unicode());
    return true;
}

void ArchiveWriter::writeNil()
{
    append(kNil, sizeof kNil);
}

// The value 1 becomes 01 69 01 00 00 00: code length, 'i', then four bytes with the lowest first,
// whatever the host's byte order.
void ArchiveWriter::encodeInt(qint32 value)
{
    if (!ok())
        return;
    char* at = room(codeSize(kCodeInt) + 4);
    std::memcpy(at, kCodeInt, codeSize(kCodeInt));
    qToLittleEndian(value, at + codeSize(kCodeInt));
}

void ArchiveWriter::encodeBool(bool value)
{
    if (!ok())
        return;
    char* at = room(codeSize(kCodeBool) + 1);
    std::memcpy(at, kCodeBool, codeSize(kCodeBool));
    at[codeSize(kCodeBool)] = value ? '\1' : '\0';
}

void ArchiveWriter::encodeInt64(qint64 value)
{
    if (!ok())
        return;
    char* at = room(codeSize(kCodeInt64) + 8);
    std::memcpy(at, kCodeInt64, codeSize(kCodeInt64));
    qToLittleEndian(value, at + codeSize(kCodeInt64));
}

void ArchiveWriter::encodeFloat(float value)
{
    if (!ok())
        return;
    char* at = room(codeSize(kCodeFloat) + 4);
    std::memcpy(at, kCodeFloat, codeSize(kCodeFloat));
    qToLittleEndian(value, at + codeSize(kCodeFloat));
}

void ArchiveWriter::encodeDouble(double value)
{
    if (!ok())
        return;
    char* at = room(codeSize(kCodeDouble) + 8);
    std::memcpy(at, kCodeDouble, codeSize(kCodeDouble));
    qToLittleEndian(value, at + codeSize(kCodeDouble));
}

// One type code covers both numbers: 7 bytes of code and 8 of values, 15 in all.
void ArchiveWriter::encodeFloatPair(float first, float second)
{
    if (!ok())
        return;
    char* at = room(codeSize(kCodeFloatPair) + 8);
    std::memcpy(at, kCodeFloatPair, codeSize(kCodeFloatPair));
    qToLittleEndian(first, at + codeSize(kCodeFloatPair));
    qToLittleEndian(second, at + codeSize(kCodeFloatPair) + 4);
}

void ArchiveWriter::encodeData(const QByteArray& data)
{
    if (!ok())
        return;
    beginObject(ArchiveFormat::kData);
    writeBytes(data.constData(), data.size());
}

// The size bytes already count as archive content, so the caller has to fill all of them. The next
// encode may move the buffer and leave the address dangling.
char* ArchiveWriter::encodeDataInPlace(qsizetype size)
{
    if (!ok())
        return nullptr;
    if (size < 0 || quint64(size) > ArchiveFormat::kMaxLength) {
        fail(QStringLiteral("a value of %1 bytes is larger than an archive may hold").arg(size));
        return nullptr;
    }
    beginObject(ArchiveFormat::kData);
    writeU32(quint32(size));
    return room(size);
}

// A null string becomes nil, while an empty one becomes a String of length 0. Each way out after
// enterObject has to lower m_depth again.
void ArchiveWriter::encodeString(const QString& text)
{
    if (!ok())
        return;
    if (!enterObject())
        return;
    if (text.isNull()) {
        writeNil();
        --m_depth;
        return;
    }
    beginObject(ArchiveFormat::kString);
    // Most texts (labels, paths, links) are ASCII: their UTF-8 is their characters, copied in place.
    const qsizetype length = text.size();
    // Writes the UTF-16 length as if it were the UTF-8 length, which holds only for pure ASCII. A
    // text too long for this path is refused by writeBytes below.
    if (quint64(length) <= ArchiveFormat::kMaxLength) {
        const qsizetype start = m_size;
        writeU32(quint32(length));
        char* out = room(length);
        const QChar* in = text.constData();
        // Collects the bits of all characters, so one test after the loop replaces a test for
        // each. For "aé", 0x61 | 0xE9 is 0xE9, not below 0x80.
        char16_t seen = 0;
        for (qsizetype i = 0; i < length; ++i) {
            seen |= in[i].unicode();
            out[i] = char(in[i].unicode());
        }
        if (seen < 0x80) {
            --m_depth;
            return;
        }
        // Drops the failed attempt by moving the end back; "aé" is then written again with length
        // 3 instead of 2.
        m_size = start;
    }
    const QByteArray utf8 = text.toUtf8();
    writeBytes(utf8.constData(), utf8.size());
    --m_depth;
}

// A true result obliges the caller to lower m_depth later; a false one leaves it unchanged. A
// string inside a list inside a list reaches depth 3.
bool ArchiveWriter::enterObject()
{
    if (m_depth >= ArchiveFormat::kMaxDepth) {
        fail(QStringLiteral("objects are nested more than %1 deep").arg(ArchiveFormat::kMaxDepth));
        return false;
    }
    ++m_depth;
    return true;
}

void ArchiveWriter::encodeArchivable(ArchiveObject& object)
{
    if (!ok() || !enterObject())
        return;
    if (writeClassName(object.archiveClassName()))
        object.encodeWithArchiver(*this);
    --m_depth;
}

// On true the level stays open until endArray(). On false it is already closed, so endArray() must
// not be called.
bool ArchiveWriter::beginArray(qsizetype count)
{
    if (!ok() || !enterObject())
        return false;
    beginObject(ArchiveFormat::kArray);
    if (quint64(count) > ArchiveFormat::kMaxCount) {
        fail(QStringLiteral("an array of %1 objects is larger than an archive may hold").arg(count));
        --m_depth;
        return false;
    }
    writeU32(quint32(count));
    return true;
}

void ArchiveWriter::encodeObject(const ArchiveObjectPtr& object)
{
    if (!ok())
        return;
    if (!object) {
        // Nil needs no room in the nesting, but the bound is checked as for any object.
        if (enterObject()) {
            writeNil();
            --m_depth;
        }
        return;
    }
    encodeArchivable(*object);
}

void ArchiveWriter::encodeObject(const QVariant& object)
{
    if (!ok())
        return;
    const int type = object.metaType().id();
    // Strings leave before enterObject because encodeString counts its own level; passing both
    // would count them twice.
    if (type == QMetaType::QString) {
        encodeString(*static_cast<const QString*>(object.constData()));
        return;
    }
    if (!enterObject())
        return;
    // Lowers the depth on whichever of the many returns below is taken.
    struct DepthGuard
    {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{m_depth};

    if (!object.isValid()) {
        writeNil();
        return;
    }

    switch (type) {
    case QMetaType::QByteArray: {
        const QByteArray& data = *static_cast<const QByteArray*>(object.constData());
        beginObject(ArchiveFormat::kData);
        writeBytes(data.constData(), data.size());
        return;
    }
    // A Number wraps one plain value with its own type code, so the kind of number is kept with
    // it.
    case QMetaType::Bool:
        beginObject(ArchiveFormat::kNumber);
        encodeBool(object.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        beginObject(ArchiveFormat::kNumber);
        encodeInt(object.toInt());
        return;
    // Unsigned 32-bit values such as 4294967295 do not fit encodeInt. Long goes here too, so its
    // bytes do not depend on the platform's size of long.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool fits = true;
        // Only the types that can be 64-bit unsigned need the test: 9223372036854775807 passes,
        // one more fails.
        if (type == QMetaType::ULongLong || type == QMetaType::ULong)
            fits = object.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
        if (!fits) {
            fail(QStringLiteral("an unsigned number above the 64-bit signed range cannot be archived"));
            return;
        }
        beginObject(ArchiveFormat::kNumber);
        encodeInt64(object.toLongLong());
        return;
    }
    case QMetaType::Float:
        beginObject(ArchiveFormat::kNumber);
        encodeFloat(object.toFloat());
        return;
    case QMetaType::Double:
        beginObject(ArchiveFormat::kNumber);
        encodeDouble(object.toDouble());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = object.toList();
        beginObject(ArchiveFormat::kArray);
        if (quint64(list.size()) > ArchiveFormat::kMaxCount) {
            fail(QStringLiteral("an array of %1 objects is larger than an archive may hold").arg(list.size()));
            return;
        }
        // The count precedes the elements. If one fails, the calls for the rest return at once.
        writeU32(quint32(list.size()));
        for (const QVariant& element : list)
            encodeObject(element);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap& map = *static_cast<const QVariantMap*>(object.constData());
        beginObject(ArchiveFormat::kDictionary);
        if (quint64(map.size()) > ArchiveFormat::kMaxCount) {
            fail(QStringLiteral("a dictionary of %1 entries is larger than an archive may hold").arg(map.size()));
            return;
        }
        writeU32(quint32(map.size()));
        // QVariantMap iterates in key order, which keeps the bytes stable.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A null key would be written as nil; the reader needs a string.
            encodeString(it.key().isNull() ? QStringLiteral("") : it.key());
            encodeObject(it.value());
        }
        return;
    }
    default:
        break;
    }

    // This type has no constant id to use as a case label. The level is already counted here, so
    // the work of encodeArchivable is repeated rather than called.
    if (object.metaType() == QMetaType::fromType<ArchiveObjectPtr>()) {
        const ArchiveObjectPtr& archivable = *static_cast<const ArchiveObjectPtr*>(object.constData());
        if (!archivable) {
            writeNil();
            return;
        }
        if (writeClassName(archivable->archiveClassName()))
            archivable->encodeWithArchiver(*this);
        return;
    }
    if (const ArchiveRegistry::ValueClass* valueClass = ArchiveRegistry::valueClassFor(object.metaType())) {
        // isNil may be an empty function, and calling one would throw, so it is tested first.
        if (valueClass->isNil && valueClass->isNil(object)) {
            writeNil();
            return;
        }
        if (writeClassName(valueClass->name))
            valueClass->encode(*this, object);
        return;
    }
    fail(QStringLiteral("values of type %1 cannot be archived").arg(QLatin1String(object.metaType().name())));
}

// Writes a zero length, then the inner archive straight into the same buffer, and fills the length
// in once it is known.
template<class Root>
void ArchiveWriter::encodeNestedArchive(const Root& root)
{
    if (!ok() || !enterObject())
        return;
    beginObject(ArchiveFormat::kData);
    // Kept as an offset, not an address, because the inner archive can make the buffer move.
    const qsizetype lengthAt = m_size;
    writeU32(0);
    append(ArchiveFormat::kMagic, sizeof ArchiveFormat::kMagic);
    *room(1) = char(ArchiveFormat::kVersion);
    // The inner archive is bounded on its own, as it is when read.
    const int outerDepth = m_depth;
    m_depth = 0;
    encodeObject(root);
    // Undoes both the reset and enterObject: entered from depth 3, outerDepth is 4 and the depth
    // returns to 3, also after a failure.
    m_depth = outerDepth - 1;
    if (!ok())
        return;
    // The 4 bytes of the length field itself are not part of the length.
    const qsizetype length = m_size - lengthAt - 4;
    if (quint64(length) > ArchiveFormat::kMaxLength) {
        fail(QStringLiteral("a value of %1 bytes is larger than an archive may hold").arg(length));
        return;
    }
    qToLittleEndian(quint32(length), m_bytes.data() + lengthAt);
}

void ArchiveWriter::encodeArchiveData(const QVariant& root)
{
    encodeNestedArchive(root);
}

void ArchiveWriter::encodeArchiveData(const ArchiveObjectPtr& root)
{
    encodeNestedArchive(root);
}

// After a failure the buffer stays in the writer, and error, if given, receives the reason. On
// success error is left untouched.
std::optional<QByteArray> ArchiveWriter::take(QString* error)
{
    if (!ok()) {
        if (error)
            *error = errorString();
        return std::nullopt;
    }
    return takeData();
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
    return writer.takeData();
}

std::optional<QByteArray> ArchiveWriter::archive(const ArchiveObjectPtr& root, QString* error)
{
    ArchiveWriter writer;
    writer.encodeObject(root);
    if (!writer.ok()) {
        if (error)
            *error = writer.errorString();
        return std::nullopt;
    }
    return writer.takeData();
}
