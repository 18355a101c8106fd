#include "PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <plist/plist.h>

#include <clocale>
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

// libplist formats and parses reals through the C library, so the thread's numeric locale
// must be "C" while it works, whatever the program set.
class CNumericLocale
{
public:
    CNumericLocale()
    {
        const locale_t base = duplocale(uselocale(locale_t(0)));
        if (base == locale_t(0))
            return;
        m_c = newlocale(LC_NUMERIC_MASK, "C", base);
        if (m_c == locale_t(0)) {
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
    const qint64 seconds = floorDiv(ms, 1000);
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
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
    const qint64 ms = floorDiv(total + 500, 1000);
    return QDateTime::fromMSecsSinceEpoch(ms + kPlistEpochMSecs, Qt::UTC);
}

plist_t toNode(const QVariant& value, int depth, QString* error);

plist_t dictNode(const QVariantMap& map, int depth, QString* error)
{
    PlistPtr dict(plist_new_dict());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        plist_t item = toNode(it.value(), depth + 1, error);
        if (!item) {
            if (error)
                *error = QStringLiteral("key \"%1\": %2").arg(it.key(), *error);
            return nullptr;
        }
        plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item);
    }
    return dict.release();
}

plist_t arrayNode(const QVariantList& list, int depth, QString* error)
{
    PlistPtr array(plist_new_array());
    for (qsizetype i = 0; i < list.size(); ++i) {
        plist_t item = toNode(list.at(i), depth + 1, error);
        if (!item) {
            if (error)
                *error = QStringLiteral("item %1: %2").arg(i).arg(*error);
            return nullptr;
        }
        plist_array_append_item(array.get(), item);
    }
    return array.release();
}

plist_t toNode(const QVariant& value, int depth, QString* error)
{
    if (depth > kMaxDepth) {
        setError(error, QStringLiteral("nested too deeply"));
        return nullptr;
    }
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
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime(), error);
    case QMetaType::QVariantMap:
        return dictNode(value.toMap(), depth, error);
    case QMetaType::QVariantHash: {
        // Through a map, so the keys are written in a stable order.
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            map.insert(it.key(), it.value());
        return dictNode(map, depth, error);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return arrayNode(value.toList(), depth, error);
    default:
        setError(error, QStringLiteral("a value of type %1 has no property-list form").arg(QString::fromLatin1(value.typeName())));
        return nullptr;
    }
}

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
        return QVariant(qint64(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return QVariant(number);
    }
    case PLIST_STRING: {
        // By pointer and length: libplist asserts (aborting) on a string whose XML held a NUL.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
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

} // namespace

std::optional<QVariant> fromData(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        setError(error, QStringLiteral("no data"));
        return std::nullopt;
    }
    if (quint64(data.size()) > std::numeric_limits<uint32_t>::max()) {
        setError(error, QStringLiteral("too large for a property list"));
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

std::optional<QVariant> read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QString reason;
    std::optional<QVariant> result = fromData(data, &reason);
    if (!result)
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
    return result;
}

std::optional<QByteArray> toXml(const QVariant& value, QString* error)
{
    const PlistPtr root(toNode(value, 0, error));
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
    return result;
}

bool write(const QVariant& value, const QString& path, QString* error)
{
    const std::optional<QByteArray> xml = toXml(value, error);
    if (!xml)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*xml) != xml->size() || !file.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

plist_t toPlist(const QVariant& value, QString* error)
{
    return toNode(value, 0, error);
}

std::optional<QVariant> fromPlist(plist_t node, QString* error)
{
    return fromNode(node, 0, error);
}

} // namespace PropertyList
