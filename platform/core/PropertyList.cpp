/*
 * Turns QVariant trees into property lists and back with the help of libplist. Reading tries a
 * quick reader for common XML first; other input has its raw bytes checked by checkXml or
 * BinaryCheck, then libplist parses it and fromNode copies the nodes into variants. Writing builds
 * nodes with toNode, which counts depth and values against the reader's bounds, and then produces
 * XML. A node tree handed in from outside is made into binary bytes and takes the reading path. A
 * failure gives an empty result and a reason in the optional error string.
 */
#include "PropertyList.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "PropertyListReaders.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>

namespace PropertyList {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of plist dates.
constexpr qint64 kPlistEpochMSecs = 978307200LL * 1000;

// Guards our own recursion against hostile nesting.
constexpr int kMaxDepth = 512;
// Bound on what is handed to libplist: values once shared references are expanded (and bytes, kMaxBytes).
constexpr qint64 kMaxValues = 2000000;

// libplist formats and parses reals through the C library, so the thread's numeric locale
// must be "C" while it works, whatever the program set.
class CNumericLocale
{
public:
    CNumericLocale()
    {
        // The thread's present locale is copied so that only its numeric part changes. If the copy
        // or newlocale() fails, m_c stays null, the locale stays as it was and the destructor has
        // nothing to undo.
        const locale_t base = duplocale(uselocale(locale_t(0)));
        if (base == locale_t(0))
            return;
        m_c = newlocale(LC_NUMERIC_MASK, "C", base);
        if (m_c == locale_t(0)) {
            // newlocale() takes over base only when it succeeds, so after a failure the copy is
            // still ours to free.
            freelocale(base);
            return;
        }
        m_previous = uselocale(m_c);
    }
    ~CNumericLocale()
    {
        if (m_c != locale_t(0)) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c = locale_t(0);
    locale_t m_previous = locale_t(0);
};

struct PlistDeleter
{
    void operator()(void* node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Rounds down where C++ division rounds toward zero: floorDiv(-1500, 1000) starts from -1 with
// remainder -500 and gives -2, while floorDiv(1500, 1000) gives 1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

plist_t dateNode(const QDateTime& date, QString* error)
{
    if (!date.isValid()) {
        setError(error, QStringLiteral("an invalid date has no property-list form"));
        return nullptr;
    }
    const qint64 ms = date.toMSecsSinceEpoch() - kPlistEpochMSecs;
    // A date 500 ms before 2001 has ms -500, which gives seconds -1 and, below, micros 500000;
    // together they make -0.5 s.
    const qint64 seconds = floorDiv(ms, 1000);
    // The reader takes dates strictly inside the 32-bit range, and the XML form keeps the whole
    // seconds below the date.
    if (seconds <= std::numeric_limits<int32_t>::min() || seconds >= std::numeric_limits<int32_t>::max()) {
        setError(error, QStringLiteral("date %1 is out of the property-list range").arg(date.toString(Qt::ISODate)));
        return nullptr;
    }
    // libplist stores sec + usec / 1e6, so the remainder must be positive.
    const qint64 micros = (ms - seconds * 1000) * 1000;
    return plist_new_date(int32_t(seconds), int32_t(micros));
}

QDateTime dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    // libplist hands out the seconds truncated toward zero and the fraction's magnitude.
    const qint64 total = qint64(seconds) * 1000000 + (seconds < 0 ? -qint64(micros) : qint64(micros));
    // Half a millisecond is added so that flooring rounds to the nearest one. For -1.5 s, total is
    // -1500000 and floorDiv(-1499500, 1000) gives -1500.
    const qint64 ms = floorDiv(total + 500, 1000);
    return QDateTime::fromMSecsSinceEpoch(ms + kPlistEpochMSecs, Qt::UTC);
}

// What the writer made so far, held against the reader's bounds.
struct WriteState
{
    qint64 values = 1; // the <plist> element around the tree, which the XML reader counts too
    bool pastBound = false; // the error names a bound, not a place in the tree
};

// The flag keeps dictNode and arrayNode from putting keys and item numbers in front of the reason
// while the failure travels up.
bool refuseBound(WriteState& state, QString* error, const QString& why)
{
    state.pastBound = true;
    setError(error, why);
    return false;
}

// One more value (a dictionary's key counts as one).
bool countValue(WriteState& state, QString* error)
{
    if (++state.values <= kMaxValues)
        return true;
    return refuseBound(state, error, QStringLiteral("it would hold more than %1 values, more than a property list may hold").arg(kMaxValues));
}

plist_t toNode(const QVariant& value, int depth, WriteState& state, QString* error);

// libplist takes strings up to their first zero byte. storableText replaces NUL characters, so the
// text is not cut short.
QByteArray storableUtf8(const QString& text)
{
    return storableText(text).toUtf8();
}

// Children go into a node held by PlistPtr, so a failure part way frees those already attached;
// release() hands the finished tree to the caller. The dictionary itself was counted in toNode, so
// one with two strings counts five: itself, two keys and two values.
plist_t dictNode(const QVariantMap& map, int depth, WriteState& state, QString* error)
{
    PlistPtr dict(plist_new_dict());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!countValue(state, error))
            return nullptr;
        plist_t item = toNode(it.value(), depth + 1, state, error);
        if (!item) {
            // The prefixes build up from the inside out, as in key "a": item 1: followed by the
            // reason. Both arguments go into one arg() call, so a %2 inside the key is left as it
            // is.
            if (error && !state.pastBound)
                *error = QStringLiteral("key \"%1\": %2").arg(it.key(), *error);
            return nullptr;
        }
        plist_dict_set_item(dict.get(), storableUtf8(it.key()).constData(), item);
    }
    return dict.release();
}

plist_t arrayNode(const QVariantList& list, int depth, WriteState& state, QString* error)
{
    PlistPtr array(plist_new_array());
    for (qsizetype i = 0; i < list.size(); ++i) {
        plist_t item = toNode(list.at(i), depth + 1, state, error);
        if (!item) {
            if (error && !state.pastBound)
                *error = QStringLiteral("item %1: %2").arg(i).arg(*error);
            return nullptr;
        }
        plist_array_append_item(array.get(), item);
    }
    return array.release();
}

// Makes the node for one value and, through dictNode and arrayNode, for everything below it; the
// caller owns the result, and null means failure. The root has depth 0, so the deepest value
// allowed has depth 510, which is level 512 in the XML.
plist_t toNode(const QVariant& value, int depth, WriteState& state, QString* error)
{
    // The XML reader's levels: the <plist> element, then the root value.
    if (depth + 2 > kMaxDepth) {
        refuseBound(state, error, QStringLiteral("it would be nested more than %1 deep, deeper than a property list may be").arg(kMaxDepth));
        return nullptr;
    }
    if (!countValue(state, error))
        return nullptr;
    if (!value.isValid()) {
        setError(error, QStringLiteral("an empty value has no property-list form"));
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // libplist keeps signed integers as their two's-complement bits.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Float:
        return plist_new_real(double(value.value<float>()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(storableUtf8(value.toString()).constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime(), error);
    case QMetaType::QVariantMap:
        return dictNode(value.toMap(), depth, state, error);
    case QMetaType::QVariantHash: {
        // Through a map, so the keys are written in a stable order.
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            map.insert(it.key(), it.value());
        return dictNode(map, depth, state, error);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return arrayNode(value.toList(), depth, state, error);
    default:
        setError(error, QStringLiteral("a value of type %1 has no property-list form").arg(QString::fromLatin1(value.typeName())));
        return nullptr;
    }
}

// Copies a node and everything below it into variants that share no memory with the libplist tree.
// One value that cannot be taken makes the whole result empty, with no partial list or map.
std::optional<QVariant> fromNode(plist_t node, int depth, QString* error)
{
    if (!node) {
        setError(error, QStringLiteral("no node"));
        return std::nullopt;
    }
    if (depth > kMaxDepth) {
        setError(error, QStringLiteral("nested too deeply"));
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return QVariant(flag != 0);
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // The cast brings the sign back: -1 is stored as 64 one bits and reads as -1 again.
        return QVariant(qint64(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return QVariant(number);
    }
    case PLIST_STRING: {
        // By pointer and length: libplist's copying getter asserts on an inner NUL.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (text && std::memchr(text, 0, length)) {
            setError(error, QStringLiteral("a string holds a NUL character"));
            return std::nullopt;
        }
        return QVariant(QString::fromUtf8(text ? text : "", text ? qsizetype(length) : 0));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray result(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
        std::free(bytes);
        return QVariant(result);
    }
    case PLIST_DATE:
        return QVariant(dateValue(node));
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        // toNode has no case for this form, so writing it back gives an ordinary dictionary with
        // one number in it.
        return QVariant(QVariantMap{{QStringLiteral("CF$UID"), QVariant(qint64(uid))}});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::optional<QVariant> item = fromNode(plist_array_get_item(node, i), depth + 1, error);
            if (!item)
                return std::nullopt;
            list.append(std::move(*item));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return QVariant(map);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            const QString name = QString::fromUtf8(key ? key : "");
            std::free(key);
            std::optional<QVariant> value = fromNode(item, depth + 1, error);
            if (!value) {
                // Leaves the loop rather than the function, so the iterator is freed below.
                ok = false;
                break;
            }
            map.insert(name, std::move(*value));
        }
        std::free(iter);
        if (!ok)
            return std::nullopt;
        return QVariant(map);
    }
    default:
        setError(error, QStringLiteral("unknown node type"));
        return std::nullopt;
    }
}

// libplist converts a date's seconds since 2001 to a 32-bit integer unchecked.
bool dateInRange(double seconds)
{
    // Both ends are left out, as in dateNode, so the dates allowed reach about 68 years to either
    // side of 2001.
    return std::isfinite(seconds) && seconds > -2147483648.0 && seconds < 2147483647.0;
}

// libplist asserts on a string or key holding a NUL and trusts nesting and counts, so the
// bytes are checked before it sees them.
bool checkXml(const QByteArray& data, QString* error)
{
    // Walks the elements once without building anything. Depth and count include the plist element
    // and the keys, which is what toNode and WriteState reckon with.
    QXmlStreamReader xml(data);
    int depth = 0;
    qint64 values = 0;
    bool inText = false;
    bool inDate = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth) {
                setError(error, QStringLiteral("nested more than %1 deep").arg(kMaxDepth));
                return false;
            }
            if (++values > kMaxValues) {
                setError(error, QStringLiteral("more than %1 values").arg(kMaxValues));
                return false;
            }
            // The flags describe the element opened last, so white space after an end tag or a
            // container's start is not examined as text or date.
            inText = xml.name() == u"string" || xml.name() == u"key";
            inDate = xml.name() == u"date";
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            inText = false;
            inDate = false;
            break;
        case QXmlStreamReader::Characters:
            if (inText && xml.text().contains(QChar(0))) {
                setError(error, QStringLiteral("line %1: a string or key holds a NUL character").arg(xml.lineNumber()));
                return false;
            }
            if (inDate) {
                const QDateTime date = QDateTime::fromString(xml.text().toString().trimmed(), Qt::ISODate);
                // Both sides are in seconds here: a date ten seconds after the plist epoch has
                // 978307210 seconds since 1970 and is tested as 10.
                if (!date.isValid()
                    || !dateInRange(double(date.toSecsSinceEpoch() - kPlistEpochMSecs / 1000))) {
                    setError(error, QStringLiteral("line %1: a date out of range").arg(xml.lineNumber()));
                    return false;
                }
            }
            break;
        case QXmlStreamReader::EntityReference:
            setError(error, QStringLiteral("line %1: unknown entity").arg(xml.lineNumber()));
            return false;
        default:
            break;
        }
    }
    // atEnd() also turns true on an error, so malformed XML leaves the loop early and is caught
    // here.
    if (xml.hasError()) {
        setError(error, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
        return false;
    }
    return true;
}

// Checks a binary property list before libplist parses it, in three passes that depend on their
// order. trailer() fixes the sizes and bounds that later reads rely on, objects() checks each
// object and notes what it refers to, and graph() follows those references from the root. The
// first refusal stops the rest and leaves its reason in m_why. The bytes are not copied, so the
// array must outlive the check.
class BinaryCheck
{
public:
    explicit BinaryCheck(const QByteArray& data) : m_data(reinterpret_cast<const uchar*>(data.constData())), m_size(quint64(data.size())) {}

    bool run(QString* error)
    {
        if (!trailer() || !objects() || !graph()) {
            setError(error, QStringLiteral("damaged binary property list: %1").arg(m_why));
            return false;
        }
        return true;
    }

private:
    struct Object
    {
        // Object numbers, filled in for arrays and dictionaries alone. A dictionary lists its keys
        // first, then as many values.
        std::vector<quint64> children;
    };

    bool refuse(const QString& why)
    {
        m_why = why;
        return false;
    }

    // Reads a big-endian number: the bytes 01 02 at width 2 give 258. It checks no bounds, so
    // callers must first know that the bytes lie inside the data.
    quint64 number(quint64 at, unsigned width) const
    {
        quint64 value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    bool trailer()
    {
        // The header, the trailer and at least one byte between them; once this holds, m_size - 32
        // cannot wrap.
        if (m_size < 8 + 32 + 1 || std::memcmp(m_data, "bplist00", 8) != 0)
            return refuse(QStringLiteral("too short or of an unknown version"));
        const quint64 t = m_size - 32;
        m_offsetSize = m_data[t + 6];
        m_refSize = m_data[t + 7];
        m_count = number(t + 8, 8);
        m_root = number(t + 16, 8);
        m_table = number(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return refuse(QStringLiteral("bad offset or reference size"));
        // The limit on the count also bounds the memory objects() takes for its entries.
        if (m_count == 0 || m_count > quint64(kMaxValues) || m_root >= m_count)
            return refuse(QStringLiteral("bad object count or root"));
        // Dividing keeps a huge count from overflowing a product, and m_table is compared with t
        // before it is subtracted. With t 100, the table at 90 and offsets of 2 bytes there is
        // room for 5 objects, so a count of 6 is refused.
        if (m_table < 8 || m_table > t || (t - m_table) / m_offsetSize < m_count)
            return refuse(QStringLiteral("offset table outside the file"));
        return true;
    }

    // A length after a marker whose low nibble is 0xF: an integer object of its own.
    bool length(quint64& at, unsigned info, quint64& result)
    {
        if (info != 0xF) {
            result = info;
            return true;
        }
        // The low nibble is the power of two of the width, so 0 to 3 mean 1, 2, 4 or 8 bytes.
        // After a marker 5F, the bytes 11 01 00 give width 2 and length 256, and at moves on by 3.
        if (at >= m_table || (m_data[at] & 0xF0) != 0x10 || (m_data[at] & 0x0F) > 3)
            return refuse(QStringLiteral("bad length"));
        const unsigned width = 1u << (m_data[at] & 0x0F);
        if (m_table - at - 1 < width)
            return refuse(QStringLiteral("length past the objects"));
        result = number(at + 1, width);
        at += 1 + width;
        return true;
    }

    // Tells whether count units of unit bytes fit between at and the offset table. The first test
    // keeps the subtraction from wrapping and the division keeps a product from overflowing. An
    // empty object right at the end, with at equal to m_table, passes.
    bool room(quint64 at, quint64 count, quint64 unit)
    {
        if (at > m_table || count > (m_table - at) / unit)
            return refuse(QStringLiteral("object past the end of the objects"));
        return true;
    }

    bool references(quint64 at, quint64 count, Object& object)
    {
        if (!room(at, count, m_refSize))
            return false;
        // room() has passed, so the memory reserved is in proportion to the file's size, whatever
        // count it claims.
        object.children.reserve(count);
        for (quint64 i = 0; i < count; ++i) {
            const quint64 ref = number(at + i * m_refSize, m_refSize);
            if (ref >= m_count)
                return refuse(QStringLiteral("reference to a missing object"));
            object.children.push_back(ref);
        }
        return true;
    }

    bool isString(quint64 index) const
    {
        const quint64 at = number(m_table + index * m_offsetSize, m_offsetSize);
        const unsigned type = m_data[at] >> 4;
        return type == 0x5 || type == 0x6;
    }

    bool objects()
    {
        m_objects.resize(m_count);
        // Every offset first: a dictionary looks at its keys' markers before they are visited.
        for (quint64 i = 0; i < m_count; ++i) {
            const quint64 at = number(m_table + i * m_offsetSize, m_offsetSize);
            if (at < 8 || at >= m_table)
                return refuse(QStringLiteral("object offset outside the objects"));
        }
        for (quint64 i = 0; i < m_count; ++i) {
            quint64 at = number(m_table + i * m_offsetSize, m_offsetSize);
            const unsigned type = m_data[at] >> 4;
            const unsigned info = m_data[at] & 0x0F;
            ++at;
            quint64 count = 0;
            switch (type) {
            case 0x0:
                // Only false and true pass; the format's null is refused, as toNode refuses an
                // empty value.
                if (info != 0x8 && info != 0x9)
                    return refuse(QStringLiteral("unknown simple value"));
                break;
            case 0x1:
                if (info > 4 || !room(at, 1u << info, 1))
                    return refuse(QStringLiteral("bad integer"));
                break;
            case 0x2:
                if ((info != 2 && info != 3) || !room(at, 1u << info, 1))
                    return refuse(QStringLiteral("bad real"));
                break;
            case 0x3:
                // room() stands before the read in the chain, so the 8 bytes are there when
                // number() takes them. Shifting them together gives the right bit pattern whatever
                // the machine's byte order.
                if (info != 3 || !room(at, 8, 1) || !dateInRange(std::bit_cast<double>(number(at, 8))))
                    return refuse(QStringLiteral("bad date"));
                break;
            case 0x4:
                if (!length(at, info, count) || !room(at, count, 1))
                    return false;
                break;
            case 0x5:
                if (!length(at, info, count) || !room(at, count, 1))
                    return false;
                if (std::memchr(m_data + at, 0, count))
                    return refuse(QStringLiteral("a string or key holds a NUL character"));
                break;
            case 0x6:
                if (!length(at, info, count) || !room(at, count, 2))
                    return false;
                if (!utf16(at, count))
                    return false;
                break;
            case 0x8:
                // The nibble holds the number of bytes less one.
                if (!room(at, info + 1, 1))
                    return false;
                break;
            case 0xA:
                if (!length(at, info, count) || !references(at, count, m_objects[i]))
                    return false;
                break;
            case 0xD:
                // With count held to m_count, itself at most two million, doubling it cannot
                // overflow.
                if (!length(at, info, count) || count > m_count || !references(at, count * 2, m_objects[i]))
                    return false;
                for (quint64 k = 0; k < count; ++k)
                    if (!isString(m_objects[i].children[k]))
                        return refuse(QStringLiteral("a key that is not a string"));
                break;
            default:
                return refuse(QStringLiteral("unknown object type %1").arg(type));
            }
        }
        return true;
    }

    // A high surrogate must be followed at once by a low one: D83D DE00 passes, D83D 0041 is
    // refused at the second unit, and a high one in last place is caught after the loop.
    bool utf16(quint64 at, quint64 count)
    {
        bool highPending = false;
        for (quint64 k = 0; k < count; ++k) {
            const unsigned unit = unsigned(number(at + 2 * k, 2));
            if (unit == 0)
                return refuse(QStringLiteral("a string or key holds a NUL character"));
            const bool high = unit >= 0xD800 && unit < 0xDC00;
            const bool low = unit >= 0xDC00 && unit < 0xE000;
            if ((low && !highPending) || (highPending && !low))
                return refuse(QStringLiteral("a string with a broken surrogate pair"));
            highPending = high;
        }
        if (highPending)
            return refuse(QStringLiteral("a string with a broken surrogate pair"));
        return true;
    }

    // No cycles, bounded depth, and a bounded number of values once shared objects are expanded
    // (libplist copies a shared object at each reference).
    bool graph()
    {
        // Fresh is not reached yet, Open lies on the path now being walked, and Done has its final
        // count in expanded.
        enum : uchar { Fresh, Open, Done };
        std::vector<uchar> state(m_count, Fresh);
        std::vector<qint64> expanded(m_count, 1);
        struct Frame
        {
            quint64 object;
            size_t next;
        };
        std::vector<Frame> stack{{m_root, 0}};
        state[m_root] = Open;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::vector<quint64>& children = m_objects[top.object].children;
            if (top.next < children.size()) {
                const quint64 child = children[top.next++];
                if (state[child] == Open)
                    return refuse(QStringLiteral("an object contains itself"));
                if (state[child] == Fresh) {
                    if (stack.size() >= size_t(kMaxDepth))
                        return refuse(QStringLiteral("nested more than %1 deep").arg(kMaxDepth));
                    state[child] = Open;
                    // push_back may move the frames and leave top dangling; the continue below
                    // goes round to fetch it again.
                    stack.push_back({child, 0});
                }
                continue;
            }
            qint64 total = 1;
            // The children are all Done here, so their counts are final. An array holding the same
            // list of three numbers twice gives 1 + 4 + 4 = 9, though the file has only five
            // objects. Testing after each addition keeps total from overflowing.
            for (quint64 child : children) {
                total += expanded[child];
                if (total > kMaxValues)
                    return refuse(QStringLiteral("more than %1 values").arg(kMaxValues));
            }
            expanded[top.object] = total;
            state[top.object] = Done;
            stack.pop_back();
        }
        return true;
    }

    const uchar* m_data;
    quint64 m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_root = 0;
    quint64 m_table = 0;
    std::vector<Object> m_objects;
    QString m_why;
};

} // namespace

// Replaces each UTF-16 unit that XML cannot carry with U+FFFD, so the length stays the same. That
// means control characters except tab, line feed and carriage return, the noncharacters FFFE and
// FFFF, and surrogates without their partner.
QString storableText(const QString& text)
{
    const auto carried = [](char16_t c) {
        return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == u'\t' || c == u'\n' || c == u'\r';
    };
    QString result;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text.at(i).unicode();
        bool keep = carried(c);
        if (QChar::isHighSurrogate(c))
            keep = i + 1 < length && QChar::isLowSurrogate(text.at(i + 1).unicode());
        else if (QChar::isLowSurrogate(c))
            keep = i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
        // result stays null until the first replacement, so text with nothing to replace is
        // returned as it came. For a, U+0001, b it starts as "a" at the second unit, then takes
        // the replacement and b.
        if (keep && result.isNull())
            continue;
        if (result.isNull())
            result = text.left(i);
        result.append(keep ? QChar(c) : QChar(QChar::ReplacementCharacter));
    }
    return result.isNull() ? text : result;
}

std::optional<QVariant> fromData(const QByteArray& data, QString* error)
{
    // Most files are as writers make them: those are read in one pass, the rest by the checked
    // general reader, which alone gives errors.
    if (!data.startsWith("bplist") && data.size() <= kMaxBytes) {
        if (std::optional<QVariant> value = Readers::commonXml(data))
            return value;
    }
    return Readers::general(data, error);
}

std::optional<QVariant> Readers::general(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        setError(error, QStringLiteral("no data"));
        return std::nullopt;
    }
    if (data.size() > kMaxBytes) {
        setError(error, QStringLiteral("larger than %1, more than a property list may be").arg(BoundedFile::describeSize(kMaxBytes)));
        return std::nullopt;
    }
    if (data.startsWith("bplist")) {
        if (!BinaryCheck(data).run(error))
            return std::nullopt;
    } else if (!checkXml(data, error)) {
        return std::nullopt;
    }
    const CNumericLocale cLocale;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root) {
        setError(error, QStringLiteral("not a property list, or damaged"));
        return std::nullopt;
    }
    const PlistPtr owner(root);
    return fromNode(root, 0, error);
}

std::optional<QVariant> read(const QString& path, QString* error, qint64 bound)
{
    const std::optional<QByteArray> data = BoundedFile::read(path, qMin(bound, kMaxBytes), error);
    if (!data)
        return std::nullopt;
    // fromData knows no path, so its reason is kept apart and the path put in front.
    // BoundedFile::read gets the caller's error directly.
    QString reason;
    std::optional<QVariant> result = fromData(*data, &reason);
    if (!result)
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
    return result;
}

// Builds the whole tree, then the text. A raw carriage return would be read back as a line feed
// under XML's rules, so it goes out as a character reference.
std::optional<QByteArray> toXml(const QVariant& value, QString* error, qint64 bound)
{
    WriteState state;
    const PlistPtr root(toNode(value, 0, state, error));
    if (!root)
        return std::nullopt;
    const CNumericLocale cLocale;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) {
        setError(error, QStringLiteral("could not produce XML"));
        return std::nullopt;
    }
    QByteArray result(xml, qsizetype(length));
    plist_to_xml_free(xml);
    // libplist writes its own markup with line feeds only, so every carriage return is text.
    result.replace('\r', "&#13;");
    // Measured after the replacement, since each carriage return grows from one byte to five.
    if (!BoundedFile::fits(result.size(), qMin(bound, kMaxBytes), error))
        return std::nullopt;
    return result;
}

// The XML is complete and within its bound before the file is touched, so a value that cannot be
// written leaves the path alone.
bool write(const QVariant& value, const QString& path, QString* error, qint64 bound)
{
    const std::optional<QByteArray> xml = toXml(value, error, bound);
    if (!xml)
        return false;
    return AtomicFile::writeFile(path, *xml, error);
}

// The caller owns the tree and frees it with plist_free(); null means failure.
plist_t toPlist(const QVariant& value, QString* error)
{
    WriteState state;
    return toNode(value, 0, state, error);
}

// The node stays the caller's. Its binary form starts with bplist, so fromData sends it through
// BinaryCheck rather than the XML readers.
std::optional<QVariant> fromPlist(plist_t node, QString* error)
{
    if (!node) {
        setError(error, QStringLiteral("no node"));
        return std::nullopt;
    }
    // A tree from outside may hold what libplist's getters assert on (a key with a NUL), so it
    // goes through the same checks as bytes from a file.
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    if (!bytes || length == 0) {
        plist_to_bin_free(bytes);
        setError(error, QStringLiteral("the tree has no binary form"));
        return std::nullopt;
    }
    const QByteArray data(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return fromData(data, error);
}

} // namespace PropertyList
