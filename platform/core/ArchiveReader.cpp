/*
 * Decodes a little-endian archive in one forward pass, with a single position that the typed
 * decoders advance and, for a second look at an object or number, set back. Object decoders read a
 * head (type code, tag, class name) and then a body, which may call back into decodeObject() for
 * nested values. The constructor checks the magic and version, so decoding starts at the root.
 * Faults travel through m_error rather than return values: once it is set, take() refuses to read
 * and loops end. m_lastClass and m_depth are shared by the decoders, for wrong-class messages and
 * the nesting bound.
 */
#include "ArchiveReader.h"

#include "ArchiveFormat.h"
#include "ArchiveRegistry.h"

#include <QStringDecoder>
#include <QtEndian>

#include <utility>

#include <cstring>

namespace {

// The smallest encodings, used to refuse counts the remaining bytes cannot hold.
constexpr qsizetype kSmallestObject = 3;               // type code "@" (2 bytes) and the nil tag
// A pair takes at least 6 bytes, so with 60 bytes left a Dictionary count above 10 is refused
// before any entry is read.
constexpr qsizetype kSmallestPair = 2 * kSmallestObject;
// Texts up to this many bytes are shared between the objects that hold the same.
constexpr quint32 kMaxSharedLength = 24;

// ORs all bytes together and tests the high bits once at the end: a non-ASCII byte anywhere leaves
// its bit 7 set. The memcpy allows the text to start at an unaligned address, and the second loop
// takes the up to 7 bytes left over.
bool isAscii(const char* bytes, qsizetype length)
{
    quint64 seen = 0;
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        seen |= word;
    }
    for (; i < length; ++i)
        seen |= quint8(bytes[i]);
    return (seen & 0x8080808080808080ull) == 0;
}

// N includes the literal's closing zero: for "String" it is 7, and 6 bytes are compared. The size
// test comes first because the name is a view without a terminator.
template<size_t N>
bool isClass(QByteArrayView name, const char (&className)[N])
{
    return name.size() == qsizetype(N - 1) && std::memcmp(name.data(), className, N - 1) == 0;
}

} // namespace

// m_bytes points into m_data, not the parameter, so the buffer is held for the reader's lifetime.
// A bad header is reported through ok(), and later decodes then return empty values.
ArchiveReader::ArchiveReader(const QByteArray& data, const QStringList& allowedClasses)
    : m_data(data), m_bytes(m_data.constData()), m_allowed(allowedClasses.cbegin(), allowedClasses.cend())
{
    char magic[sizeof ArchiveFormat::kMagic];
    if (!take(magic, sizeof magic) || std::memcmp(magic, ArchiveFormat::kMagic, sizeof magic) != 0) {
        // For input shorter than the magic, take() has already recorded that the archive ends
        // early, and fail() keeps the first message. Clearing it lets the clearer one through, and
        // the reset position makes it say byte 0.
        m_error.clear();
        m_pos = 0;
        fail(QStringLiteral("the data is not an archive"));
        return;
    }
    quint8 version = 0;
    if (readU8(&version) && version != ArchiveFormat::kVersion)
        fail(QStringLiteral("the archive has format version %1, not %2").arg(version).arg(ArchiveFormat::kVersion));
}

// Later faults are mostly consequences of the first, so they do not replace it. The position
// prefix keeps m_error non-empty even for an empty reason, which matters because ok() tests just
// that.
void ArchiveReader::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("at byte %1: %2").arg(m_pos).arg(why);
}

void ArchiveReader::failTooShort()
{
    fail(QStringLiteral("the archive ends too early"));
}

// The view points into the archive's bytes and stays usable after m_pos moves. Since length 0 is
// refused, an empty view comes back only with a recorded fault.
QByteArrayView ArchiveReader::readTypeCode()
{
    quint8 length = 0;
    if (!readU8(&length))
        return {};
    if (length == 0 || length > ArchiveFormat::kMaxTypeCodeLength) {
        fail(QStringLiteral("a type code of length %1 is not valid").arg(length));
        return {};
    }
    // Read in place: every value of the archive has its code.
    if (length > m_data.size() - m_pos) {
        fail(QStringLiteral("the archive ends too early"));
        return {};
    }
    const QByteArrayView code(m_data.constData() + m_pos, length);
    m_pos += length;
    return code;
}

// Compares length and bytes together, so a code that merely starts with the wanted one does not
// match. A mismatch leaves the position after the code that was found.
bool ArchiveReader::expectTypeCode(const char* code)
{
    const QByteArrayView found = readTypeCode();
    if (!ok())
        return false;
    if (found != QByteArrayView(code)) {
        // The found code came from the file: show it only as printable ASCII.
        QString shown;
        for (char c : found)
            shown += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QChar(u'?');
        fail(QStringLiteral("expected a value of type \"%1\", found \"%2\"").arg(QLatin1String(code), shown));
        return false;
    }
    return true;
}

// On success the next *out bytes are known to be present, so callers slice them without another
// check. The position stays at their first byte; moving past them is the caller's task.
bool ArchiveReader::readLength(quint32* out)
{
    if (!readU32(out))
        return false;
    if (*out > ArchiveFormat::kMaxLength || qsizetype(*out) > m_data.size() - m_pos) {
        fail(QStringLiteral("a length of %1 bytes goes beyond the archive").arg(*out));
        return false;
    }
    return true;
}

// Divides the bytes left instead of multiplying the count. With 10 bytes left and elements of at
// least 3, a count of 3 passes and 4 is refused. Callers rely on this bound when they reserve room
// for the elements.
bool ArchiveReader::readCount(quint32* out, qsizetype smallestElement)
{
    if (!readU32(out))
        return false;
    if (*out > ArchiveFormat::kMaxCount || qsizetype(*out) > (m_data.size() - m_pos) / smallestElement) {
        fail(QStringLiteral("a count of %1 elements goes beyond the archive").arg(*out));
        return false;
    }
    return true;
}

// The 0 returned on a fault is also a valid value; only ok() tells them apart. The same holds for
// the other scalar decoders.
qint32 ArchiveReader::decodeInt()
{
    char raw[4];
    if (!expectCode('i', 4) || !take(raw, 4))
        return 0;
    return qFromLittleEndian<qint32>(raw);
}

bool ArchiveReader::decodeBool()
{
    quint8 value = 0;
    if (!expectCode('c', 1) || !readU8(&value))
        return false;
    // Other values are refused rather than taken as true, so a stream read out of step is noticed
    // here.
    if (value > 1) {
        fail(QStringLiteral("a BOOL holds %1").arg(value));
        return false;
    }
    return value == 1;
}

qint64 ArchiveReader::decodeInt64()
{
    char raw[8];
    if (!expectCode('q', 8) || !take(raw, 8))
        return 0;
    return qFromLittleEndian<qint64>(raw);
}

float ArchiveReader::decodeFloat()
{
    char raw[4];
    if (!expectCode('f', 4) || !take(raw, 4))
        return 0;
    return qFromLittleEndian<float>(raw);
}

double ArchiveReader::decodeDouble()
{
    char raw[8];
    if (!expectCode('d', 8) || !take(raw, 8))
        return 0;
    return qFromLittleEndian<double>(raw);
}

// This code has six characters, so it goes through expectTypeCode() instead of the one-character
// shortcut in expectCode(). The first float is at offset 0 of the body, the second at 4.
std::pair<float, float> ArchiveReader::decodeFloatPair()
{
    char raw[8];
    if (!expectTypeCode("{?=ff}") || !take(raw, 8))
        return {0, 0};
    return {qFromLittleEndian<float>(raw), qFromLittleEndian<float>(raw + 4)};
}

// Looks at the type code to choose a decoder, then steps back so that the decoder reads the value
// from its start. The QVariant's type therefore records which code was stored: "i" gives an int,
// "q" a qint64.
QVariant ArchiveReader::readNumberBody()
{
    const qsizetype start = m_pos;
    const QByteArrayView code = readTypeCode();
    if (!ok())
        return {};
    m_pos = start; // the typed decoders read the code again and check it
    if (code == "c")
        return decodeBool();
    if (code == "i")
        return decodeInt();
    if (code == "q")
        return decodeInt64();
    if (code == "f")
        return decodeFloat();
    if (code == "d")
        return decodeDouble();
    // Steps over the length byte and the code again, so the message gives the position after the
    // refused code.
    m_pos = start + 1 + code.size();
    fail(QStringLiteral("a Number has a type code that is not a number's"));
    return {};
}

// Leaves the position at the first byte of the body. Callers must test for an empty name as well
// as for false: nil succeeds but has no body to read.
bool ArchiveReader::readObjectHead(QByteArrayView* name)
{
    *name = {};
    m_lastClass = {};
    quint8 tag = 0;
    if (!expectCode('@', 1) || !readU8(&tag))
        return false;
    if (tag == ArchiveFormat::kNilTag)
        return true;
    if (tag != ArchiveFormat::kObjectTag) {
        fail(QStringLiteral("an object starts with the tag %1").arg(tag));
        return false;
    }
    quint8 nameLength = 0;
    if (!readU8(&nameLength))
        return false;
    // The name is read in place: a dock holds tens of thousands of objects.
    if (nameLength > m_data.size() - m_pos) {
        fail(QStringLiteral("the archive ends too early"));
        return false;
    }
    const QByteArrayView found(m_bytes + m_pos, nameLength);
    m_pos += nameLength;
    if (!ArchiveFormat::isValidClassName(found)) {
        fail(QStringLiteral("an object has no valid class name"));
        return false;
    }
    // m_depth counts the bodies being read, so the root is checked at 0 and a 65th nested object
    // at 64 is refused. This happens before the body is entered, which bounds the recursion. Nil
    // has returned by now and is allowed at any depth.
    if (m_depth >= ArchiveFormat::kMaxDepth) {
        fail(QStringLiteral("objects are nested more than %1 deep").arg(ArchiveFormat::kMaxDepth));
        return false;
    }
    *name = found;
    return true;
}

// An invalid QVariant can mean nil or a fault, so a caller that must distinguish them asks ok().
QVariant ArchiveReader::decodeObject()
{
    QByteArrayView name;
    if (!readObjectHead(&name) || name.isEmpty())
        return {};
    return decodeObjectBody(name);
}

QString ArchiveReader::readStringBody()
{
    quint32 length = 0;
    if (!readLength(&length))
        return {};
    const char* bytes = m_bytes + m_pos;
    QString text;
    // Most texts of a dock (labels, paths, links) are ASCII: they need no UTF-8 decoder.
    if (isAscii(bytes, length)) {
        if (length > kMaxSharedLength) {
            text = QString::fromLatin1(bytes, length);
        } else {
            // Short texts repeat from object to object (types, choices, versions): the same
            // text read again shares the string read before instead of a new copy.
            quint32 hash = length;
            // The hash picks one of 64 slots: "a" gives 1 * 31 + 97 = 128 and slot 0, "b" gives
            // 129 and slot 1. Overflow simply wraps.
            for (quint32 i = 0; i < length; ++i)
                hash = hash * 31 + quint8(bytes[i]);
            static_assert(sizeof(RecentString::bytes) >= kMaxSharedLength);
            RecentString& recent = m_recentStrings[hash % kRecentStrings];
            // Length and bytes must both agree, so two texts that fall into the same slot replace
            // each other and are never confused.
            if (recent.text.isNull() || recent.length != length || std::memcmp(recent.bytes, bytes, length) != 0) {
                recent.text = QString::fromLatin1(bytes, length);
                recent.length = length;
                std::memcpy(recent.bytes, bytes, length);
            }
            text = recent.text;
        }
    } else {
        // Stateless makes a sequence cut off at the end an error instead of waiting for more
        // bytes. ConvertInitialBom keeps a leading byte order mark as part of the text, where the
        // decoder would otherwise drop it.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(QByteArrayView(bytes, length));
        if (decoder.hasError()) {
            fail(QStringLiteral("a String is not valid UTF-8"));
            return {};
        }
    }
    m_pos += length;
    // "" and nil are different values.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Refused names are entered too, with null pointers and without asking the registry. The entry
// owns a copy of its name. When a name has a factory, no value class is looked up, so the factory
// takes precedence.
const ArchiveReader::KnownClass& ArchiveReader::knownClass(QByteArrayView name)
{
    for (const KnownClass& known : std::as_const(m_known)) {
        if (known.name.size() == name.size() && std::memcmp(known.name.constData(), name.data(), size_t(name.size())) == 0)
            return known;
    }
    KnownClass known;
    known.name = name.toByteArray();
    const QString className = QString::fromLatin1(name);
    known.allowed = m_allowed.contains(className);
    if (known.allowed) {
        known.factory = ArchiveRegistry::objectFactory(className);
        if (!known.factory)
            known.valueClass = ArchiveRegistry::valueClassNamed(className);
    }
    // A reader stops at the first class it cannot make, so only the names of a well-formed
    // archive are kept: a handful.
    m_known.append(known);
    return m_known.last();
}

// Expects the position just after the class name that readObjectHead() gave. The guard lowers
// m_depth again on every return, including those after a fault.
QVariant ArchiveReader::decodeObjectBody(QByteArrayView name)
{
    struct DepthGuard
    {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_depth);

    QVariant result;
    if (isClass(name, ArchiveFormat::kString)) {
        QString text = readStringBody();
        if (!ok())
            return {};
        result = std::move(text);
    } else if (isClass(name, ArchiveFormat::kData)) {
        quint32 length = 0;
        if (!readLength(&length))
            return {};
        // fromRawData() makes an array that points at the archive's bytes without owning them; the
        // other branch copies them.
        result = m_dataRefersToInput ? QByteArray::fromRawData(m_bytes + m_pos, length)
                                     : QByteArray(m_bytes + m_pos, length);
        m_pos += length;
    } else if (isClass(name, ArchiveFormat::kNumber)) {
        result = readNumberBody();
    } else if (isClass(name, ArchiveFormat::kArray)) {
        quint32 count = 0;
        if (!readCount(&count, kSmallestObject))
            return {};
        QVariantList list;
        list.reserve(count);
        for (quint32 i = 0; i < count && ok(); ++i)
            list.append(decodeObject());
        result = list;
    } else if (isClass(name, ArchiveFormat::kDictionary)) {
        QVariantMap map;
        readDictionaryBody(&map);
        result = std::move(map);
    } else {
        // Taken out at once: reading the object may add names to the list.
        const KnownClass& known = knownClass(name);
        const bool allowed = known.allowed;
        const ArchiveRegistry::ObjectFactory* factory = known.factory;
        const ArchiveRegistry::ValueClass* valueClass = known.valueClass;
        if (!allowed) {
            fail(QStringLiteral("objects of class %1 are not allowed here").arg(QString::fromLatin1(name)));
            return {};
        }
        if (factory) {
            ArchiveObjectPtr object = (*factory)();
            if (!object) {
                fail(QStringLiteral("no object of class %1 could be made").arg(QString::fromLatin1(name)));
                return {};
            }
            // The object reads its fields through this same reader, which may recurse into here.
            // Its faults show up in ok() below, and the half-read object is then released.
            object->initWithArchiver(*this);
            result = QVariant::fromValue(std::move(object));
        } else if (valueClass) {
            result = valueClass->decode(*this);
        } else {
            fail(QStringLiteral("the class %1 is unknown").arg(QString::fromLatin1(name)));
            return {};
        }
    }
    if (!ok())
        return {};
    // Set after the body because nested objects overwrite it: after an Array of Strings it must
    // name the Array. The view stays valid as it points into the archive.
    m_lastClass = name;
    return result;
}

// Leaves a partly filled map on a fault, so callers check ok() before using it.
void ArchiveReader::readDictionaryBody(QVariantMap* map)
{
    quint32 count = 0;
    if (!readCount(&count, kSmallestPair))
        return;
    QString previous;
    for (quint32 i = 0; i < count && ok(); ++i) {
        const QVariant key = decodeObject();
        if (!ok())
            break;
        // This refuses a nil key too, since an invalid QVariant has no QString type.
        if (key.metaType().id() != QMetaType::QString) {
            fail(QStringLiteral("a Dictionary key is not a String"));
            break;
        }
        const QString keyText = key.toString();
        // Strict order also excludes duplicates: "a", "b" passes, while "b", "a" and "a", "a"
        // fail. The first key is exempt because an empty one would not compare greater than the
        // initial empty text.
        if (i > 0 && !(previous < keyText)) {
            fail(QStringLiteral("Dictionary keys are out of order or repeated"));
            break;
        }
        previous = keyText;
        const QVariant value = decodeObject();
        map->insert(keyText, value);
    }
}

// Serves decodeArrayOf() without depending on its element type: reserve gets the checked count
// once, and add returns false for an element of the wrong class. A nil array calls neither.
void ArchiveReader::decodeObjectArray(const std::function<void(qsizetype)>& reserve,
                                      const std::function<bool(const ArchiveObjectPtr&)>& add)
{
    const qsizetype start = m_pos;
    QByteArrayView name;
    if (!readObjectHead(&name) || name.isEmpty())
        return;
    if (!isClass(name, ArchiveFormat::kArray)) {
        // Read as any object, for the message naming its class.
        m_pos = start;
        decodeObject();
        if (ok())
            failWrongClass();
        return;
    }
    // Raised by hand because the body is read here and not in decodeObjectBody(). Nothing between
    // this and the decrement may return, or the depth would stay too high.
    ++m_depth;
    quint32 count = 0;
    if (readCount(&count, kSmallestObject)) {
        reserve(count);
        for (quint32 i = 0; i < count && ok(); ++i) {
            const QVariant element = decodeObject();
            if (!ok())
                break;
            // The type test must come first, as the cast reads the QVariant's storage directly as
            // an ArchiveObjectPtr. Nil elements fail it and are refused.
            if (element.metaType() != QMetaType::fromType<ArchiveObjectPtr>()
                || !add(*static_cast<const ArchiveObjectPtr*>(element.constData()))) {
                fail(QStringLiteral("an array holds an object of the wrong class"));
                break;
            }
        }
    }
    --m_depth;
    if (ok())
        m_lastClass = name;
}

// Depends on m_lastClass still naming the object just decoded, so call it before decoding anything
// else.
void ArchiveReader::failWrongClass()
{
    fail(QStringLiteral("an object of class %1 is not what was expected here").arg(QString::fromLatin1(m_lastClass)));
}

QString ArchiveReader::decodeString()
{
    // Nearly every text of a document is a String or nil at a shallow depth: their heads are
    // taken whole.
    static constexpr char kStringHead[] = "\x01@\x01\x06String";
    static constexpr char kNilHead[] = {1, '@', char(ArchiveFormat::kNilTag)};
    const qsizetype left = m_data.size() - m_pos;
    // The shortcuts bypass readObjectHead(), so its fault and depth checks are repeated here. A
    // String head is 10 bytes: 2 for the type code, 1 for the tag, 1 for the name's length and 6
    // for the name. Anything else falls through to the general path with the position unchanged.
    if (ok() && m_depth < ArchiveFormat::kMaxDepth) {
        if (left >= qsizetype(sizeof kStringHead - 1)
            && std::memcmp(m_bytes + m_pos, kStringHead, sizeof kStringHead - 1) == 0) {
            m_pos += qsizetype(sizeof kStringHead - 1);
            QString text = readStringBody();
            if (!ok())
                return {};
            m_lastClass = QByteArrayView(ArchiveFormat::kString);
            return text;
        }
        if (left >= qsizetype(sizeof kNilHead) && std::memcmp(m_bytes + m_pos, kNilHead, sizeof kNilHead) == 0) {
            m_pos += qsizetype(sizeof kNilHead);
            m_lastClass = {};
            return {};
        }
    }
    const qsizetype start = m_pos;
    QByteArrayView name;
    if (!readObjectHead(&name) || name.isEmpty())
        return {};
    if (isClass(name, ArchiveFormat::kString)) {
        QString text = readStringBody();
        if (!ok())
            return {};
        m_lastClass = name;
        return text;
    }
    // Read as any object, for the message naming its class.
    m_pos = start;
    decodeObject();
    if (ok())
        failWrongClass();
    return {};
}

QByteArray ArchiveReader::decodeData()
{
    const QVariant object = decodeObject();
    if (!ok() || !object.isValid())
        return {};
    if (object.metaType().id() != QMetaType::QByteArray) {
        failWrongClass();
        return {};
    }
    return object.toByteArray();
}

// Reads the head itself instead of calling decodeObject(), which would put the bytes into a
// QByteArray. A Data of length 0 and nil both give an empty view.
QByteArrayView ArchiveReader::decodeDataView()
{
    const qsizetype start = m_pos;
    QByteArrayView name;
    if (!readObjectHead(&name) || name.isEmpty())
        return {};
    if (isClass(name, ArchiveFormat::kData)) {
        quint32 length = 0;
        if (!readLength(&length))
            return {};
        const QByteArrayView bytes(m_bytes + m_pos, length);
        m_pos += length;
        m_lastClass = name;
        return bytes;
    }
    // Read as any object, for the message naming its class.
    m_pos = start;
    decodeObject();
    if (ok())
        failWrongClass();
    return {};
}

QVariantList ArchiveReader::decodeArray()
{
    const QVariant object = decodeObject();
    if (!ok() || !object.isValid())
        return {};
    if (object.metaType().id() != QMetaType::QVariantList) {
        failWrongClass();
        return {};
    }
    return object.toList();
}

// Fills the map directly, without wrapping it in a QVariant first. The depth is still raised
// around the body so that nested values are counted as in decodeObjectBody().
QVariantMap ArchiveReader::decodeDictionary()
{
    const qsizetype start = m_pos;
    QByteArrayView name;
    if (!readObjectHead(&name) || name.isEmpty())
        return {};
    if (isClass(name, ArchiveFormat::kDictionary)) {
        QVariantMap map;
        ++m_depth;
        readDictionaryBody(&map);
        --m_depth;
        if (!ok())
            return {};
        m_lastClass = name;
        return map;
    }
    // Read as any object, for the message naming its class.
    m_pos = start;
    decodeObject();
    if (ok())
        failWrongClass();
    return {};
}

void ArchiveReader::checkAtEnd()
{
    if (ok() && !atEnd())
        fail(QStringLiteral("the archive goes on after its root object"));
}

// A nil root is a success: the optional then holds an invalid QVariant, while nullopt stands for a
// fault. Bytes left after the root count as a fault as well.
std::optional<QVariant> ArchiveReader::unarchiveRoot(const QByteArray& data, const QStringList& allowedClasses,
                                                     bool dataRefersToInput, QString* error)
{
    ArchiveReader reader(data, allowedClasses);
    reader.m_dataRefersToInput = dataRefersToInput;
    QVariant root = reader.decodeObject();
    reader.checkAtEnd();
    if (!reader.ok()) {
        if (error)
            *error = reader.errorString();
        return std::nullopt;
    }
    return root;
}

std::optional<QVariant> ArchiveReader::unarchive(const QByteArray& data, const QStringList& allowedClasses, QString* error)
{
    return unarchiveRoot(data, allowedClasses, false, error);
}

// The reader's QByteArray shares the caller's buffer, so Data values pointing into it outlast the
// reader but not that buffer.
std::optional<QVariant> ArchiveReader::unarchiveReferringToData(const QByteArray& data,
                                                                const QStringList& allowedClasses, QString* error)
{
    return unarchiveRoot(data, allowedClasses, true, error);
}
