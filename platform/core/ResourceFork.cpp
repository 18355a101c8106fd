/*
 * Converts a list of typed, numbered resources to and from two forms: the big-endian binary fork
 * and a property-list map. toBytes builds the type list, reference lists, names and data in
 * separate buffers, because the offsets between them are known only as they grow, then joins them
 * behind the header. fromBytes follows the same offsets back, bounding each against its enclosing
 * area before reading through it. A null name means no name in both directions, while an empty
 * name is still a name. Editing and property-list input go through add, which keeps type and
 * number unique; fromBytes refuses duplicates instead.
 */
#include "ResourceFork.h"

#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Four 32-bit numbers: data offset, map offset, data length, map length.
constexpr int kHeaderSize = 16;
constexpr int kDataStart = 256;  // header, then the space the layout reserves for the system
// The 16-byte header copy, 4 bytes for the next map handle, then four 16-bit fields: 16 + 4 + 8 =
// 28.
constexpr int kMapHeaderSize = 28;
// Four type bytes, a 16-bit count less one, and a 16-bit offset to the type's reference list.
constexpr int kTypeEntrySize = 8;
// Number (2), name offset (2), attributes (1), data offset (3) and four zero bytes.
constexpr int kRefEntrySize = 12;

// Callers may pass no error pointer; on success the string is left untouched.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

uint16_t get16(const char* p) { return qFromBigEndian<uint16_t>(p); }
uint32_t get24(const char* p)
{
    // Read as unsigned, since a plain char of 0x80 or more could be negative and spoil the upper
    // bits. Bytes 01 02 03 give 0x010203.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 16) | (uint32_t(u[1]) << 8) | u[2];
}
uint32_t get32(const char* p) { return qFromBigEndian<uint32_t>(p); }

void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}
void put24(QByteArray& out, uint32_t v)
{
    // Bits above the low 24 are dropped, so the caller must check the range first.
    out.append(char((v >> 16) & 0xff));
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}
void put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// True when no two of the half-open ranges overlap.
bool disjoint(std::vector<std::pair<uint64_t, uint64_t>> ranges)
{
    // Once sorted by start, comparing neighbours is enough: if a later range begins before an
    // earlier one ends, so does the one right after that earlier range. Ranges that merely touch
    // pass, as {0,10} and {10,20} do.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return false;
    return true;
}

} // namespace

void ResourceFork::add(const Resource& resource)
{
    for (Resource& existing : m_resources) {
        // Replacing in place keeps the resource's position in the list, and so the order in which
        // it is written.
        if (existing.type == resource.type && existing.id == resource.id) {
            existing = resource;
            return;
        }
    }
    m_resources.append(resource);
}

void ResourceFork::merge(const ResourceFork& other)
{
    for (const Resource& resource : other.m_resources)
        add(resource);
}

// The pointer leads into this fork's own list, so it must not be kept across a call that changes
// the list. Null when nothing matches.
const Resource* ResourceFork::find(const QByteArray& type, int16_t id) const
{
    for (const Resource& resource : m_resources)
        if (resource.type == type && resource.id == id)
            return &resource;
    return nullptr;
}

QList<Resource> ResourceFork::ofType(const QByteArray& type) const
{
    QList<Resource> found;
    for (const Resource& resource : m_resources)
        if (resource.type == type)
            found.append(resource);
    return found;
}

void ResourceFork::removeType(const QByteArray& type)
{
    m_resources.removeIf([&](const Resource& r) { return r.type == type; });
}

std::optional<QByteArray> ResourceFork::toBytes(QString* error) const
{
    // Distinct types in order of first appearance. Sizes are checked in this pass, before any
    // layout is built, so the one-byte name length and four-byte type below always fit.
    QList<QByteArray> types;
    for (const Resource& resource : m_resources) {
        if (resource.type.size() != 4) {
            fail(error, QStringLiteral("a resource type must be four bytes"));
            return std::nullopt;
        }
        if (resource.name.size() > 255) {
            fail(error, QStringLiteral("resource name longer than 255 bytes"));
            return std::nullopt;
        }
        if (!types.contains(resource.type))
            types.append(resource.type);
    }
    // 0x10000 types would be stored as 0xffff, which stands for an empty list.
    if (types.size() > 0xffff) {
        fail(error, QStringLiteral("too many resource types"));
        return std::nullopt;
    }

    QByteArray data;
    QByteArray names;
    QByteArray typeList;
    QByteArray refLists;
    put16(typeList, uint16_t(types.size() - 1)); // 0xffff for none, as the layout counts
    const int typeListSize = 2 + int(types.size()) * kTypeEntrySize;
    for (const QByteArray& type : types) {
        const QList<Resource> group = ofType(type);
        if (group.size() > 0x10000) {
            fail(error, QStringLiteral("too many resources of one type"));
            return std::nullopt;
        }
        typeList.append(type);
        // A group has at least one member because its type came from a resource, so the count less
        // one cannot wrap; 0x10000 members store as 0xffff.
        put16(typeList, uint16_t(group.size() - 1));
        // Counted from the start of the type list. With two types that list takes 2 + 2 * 8 = 18
        // bytes, so the first references are at 18; if there are three of them, the second type's
        // start at 18 + 36 = 54. A value cut short by the cast is caught by the size check after
        // the loops.
        put16(typeList, uint16_t(typeListSize + refLists.size()));
        for (const Resource& resource : group) {
            put16(refLists, uint16_t(resource.id));
            if (resource.name.isNull()) {
                put16(refLists, 0xffff);
            } else {
                // The offset 0xffff is taken as the mark for no name, so the last usable start is
                // 0xfffe. Only the start has to fit; the name itself may run past it.
                if (names.size() > 0xfffe) {
                    fail(error, QStringLiteral("too many resource names"));
                    return std::nullopt;
                }
                put16(refLists, uint16_t(names.size()));
                names.append(char(resource.name.size()));
                names.append(resource.name);
            }
            refLists.append(char(resource.attributes));
            // Checked before the offset is written, since put24 would silently cut a larger one.
            if (data.size() > 0xffffff) {
                fail(error, QStringLiteral("more than 16 MB of resource data"));
                return std::nullopt;
            }
            put24(refLists, uint32_t(data.size()));
            put32(refLists, 0);
            // The offset just written points at this length, not at the first byte of the data.
            put32(data, uint32_t(resource.data.size()));
            data.append(resource.data);
        }
    }
    const qsizetype mapSize = kMapHeaderSize + typeListSize + refLists.size() + names.size();
    // The second condition keeps the reference list offsets, which were already written, within 16
    // bits.
    if (kDataStart + data.size() + mapSize > kMaxForkSize || typeListSize + refLists.size() > 0xffff) {
        fail(error, QStringLiteral("more than 16 MB of resources"));
        return std::nullopt;
    }

    QByteArray header;
    put32(header, kDataStart);
    put32(header, uint32_t(kDataStart + data.size()));
    put32(header, uint32_t(data.size()));
    put32(header, uint32_t(mapSize));

    QByteArray map = header; // the map begins with a copy of the header
    put32(map, 0);           // next map handle
    put16(map, 0);           // file reference number
    put16(map, 0);           // fork attributes
    // Measured from the start of the map, whereas the reference list offsets are measured from the
    // type list.
    put16(map, kMapHeaderSize);
    put16(map, uint16_t(kMapHeaderSize + typeListSize + refLists.size()));
    map.append(typeList);
    map.append(refLists);
    map.append(names);

    QByteArray fork = header;
    fork.append(QByteArray(kDataStart - kHeaderSize, '\0'));
    fork.append(data);
    fork.append(map);
    return fork;
}

std::optional<ResourceFork> ResourceFork::fromBytes(const QByteArray& bytes, QString* error)
{
    const uint64_t size = uint64_t(bytes.size());
    if (size < kHeaderSize || size > uint64_t(kMaxForkSize)) {
        fail(error, size < kHeaderSize ? QStringLiteral("resource fork too short") : QStringLiteral("resource fork too large"));
        return std::nullopt;
    }
    const char* b = bytes.constData();
    const uint64_t dataOffset = get32(b);
    const uint64_t mapOffset = get32(b + 4);
    const uint64_t dataLength = get32(b + 8);
    const uint64_t mapLength = get32(b + 12);
    // Testing the offset first keeps size - offset from wrapping below zero.
    auto within = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
    // The minimum map length covers the fixed map fields and the type count, so the 16-bit reads
    // at 24 and 26 stay inside.
    if (!within(dataOffset, dataLength) || !within(mapOffset, mapLength) || mapLength < kMapHeaderSize + 2) {
        fail(error, QStringLiteral("resource data or map lies outside the fork"));
        return std::nullopt;
    }
    if (!disjoint({{dataOffset, dataOffset + dataLength}, {mapOffset, mapOffset + mapLength}})) {
        fail(error, QStringLiteral("resource data and map overlap"));
        return std::nullopt;
    }
    const char* map = b + mapOffset;
    const uint64_t typeListOffset = get16(map + 24);
    const uint64_t nameListOffset = get16(map + 26);
    // A name list offset equal to the map length is accepted, as a fork without names has its name
    // list end there.
    if (typeListOffset < kMapHeaderSize || typeListOffset + 2 > mapLength || nameListOffset > mapLength) {
        fail(error, QStringLiteral("resource type list lies outside the map"));
        return std::nullopt;
    }
    const char* typeList = map + typeListOffset;
    // The mask turns the stored 0xffff into zero types; a stored 0 means one.
    const uint64_t typeCount = (uint64_t(get16(typeList)) + 1) & 0xffff;
    if (typeListOffset + 2 + typeCount * kTypeEntrySize > mapLength) {
        fail(error, QStringLiteral("resource type list runs past the map"));
        return std::nullopt;
    }

    ResourceFork fork;
    std::vector<std::pair<uint64_t, uint64_t>> refRanges;
    std::vector<std::pair<uint64_t, uint64_t>> dataRanges;
    // The type list goes in as the first range, so a reference list that points back into it is
    // refused too. These ranges count from the start of the map.
    refRanges.emplace_back(typeListOffset, typeListOffset + 2 + typeCount * kTypeEntrySize);
    for (uint64_t t = 0; t < typeCount; ++t) {
        const char* entry = typeList + 2 + t * kTypeEntrySize;
        const QByteArray type(entry, 4);
        // No mask here, unlike the type count: a stored 0xffff means 65536 references, as a listed
        // type has at least one.
        const uint64_t count = uint64_t(get16(entry + 4)) + 1;
        const uint64_t refOffset = typeListOffset + get16(entry + 6);
        if (refOffset > mapLength || count * kRefEntrySize > mapLength - refOffset) {
            fail(error, QStringLiteral("a reference list lies outside the map"));
            return std::nullopt;
        }
        refRanges.emplace_back(refOffset, refOffset + count * kRefEntrySize);
        for (uint64_t r = 0; r < count; ++r) {
            const char* ref = map + refOffset + r * kRefEntrySize;
            Resource resource;
            resource.type = type;
            resource.id = int16_t(get16(ref));
            const uint16_t nameOffset = get16(ref + 2);
            resource.attributes = uint8_t(ref[4]);
            const uint64_t at = get24(ref + 5);
            // The four length bytes must fit before they are read.
            if (at > dataLength || dataLength - at < 4) {
                fail(error, QStringLiteral("a resource's data lies outside the fork"));
                return std::nullopt;
            }
            const uint64_t length = get32(b + dataOffset + at);
            // The check above makes this subtraction safe. With 20 bytes of data and an offset of
            // 10, the length may be at most 6.
            if (length > dataLength - at - 4) {
                fail(error, QStringLiteral("a resource's data runs past the fork"));
                return std::nullopt;
            }
            // The range includes the length field, so one resource's data cannot hold another's
            // length. These ranges count from the start of the data.
            dataRanges.emplace_back(at, at + 4 + length);
            resource.data = QByteArray(b + dataOffset + at + 4, qsizetype(length));
            if (nameOffset != 0xffff) {
                const uint64_t nameAt = nameListOffset + nameOffset;
                // The name's length byte must lie inside the map before it is read, and then the
                // bytes it announces must fit behind it.
                if (nameAt >= mapLength || uint64_t(uint8_t(map[nameAt])) > mapLength - nameAt - 1) {
                    fail(error, QStringLiteral("a resource name lies outside the map"));
                    return std::nullopt;
                }
                resource.name = QByteArray(map + nameAt + 1, uint8_t(map[nameAt]));
                // A name that is present must not end up null, or toBytes and toPropertyList would
                // drop it.
                if (resource.name.isNull())
                    resource.name = QByteArray("");
            }
            // The same type may appear in several entries as long as the numbers differ. Using add
            // here would let a later duplicate silently replace an earlier one.
            if (fork.find(resource.type, resource.id)) {
                fail(error, QStringLiteral("two resources share a type and number"));
                return std::nullopt;
            }
            fork.m_resources.append(resource);
        }
    }
    // Overlap is checked once all ranges are known, since lists and data may come in any order.
    if (!disjoint(refRanges)) {
        fail(error, QStringLiteral("resource reference lists overlap"));
        return std::nullopt;
    }
    if (!disjoint(dataRanges)) {
        fail(error, QStringLiteral("two resources share their data"));
        return std::nullopt;
    }
    return fork;
}

QVariantMap ResourceFork::toPropertyList() const
{
    QVariantMap map;
    for (const Resource& resource : m_resources) {
        QVariantMap entry;
        // Four hex digits after the prefix: an attribute byte of 0x20 becomes "0x0020".
        entry.insert(QStringLiteral("Attributes"), QStringLiteral("0x%1").arg(resource.attributes, 4, 16, QLatin1Char('0')));
        entry.insert(QStringLiteral("Data"), resource.data);
        entry.insert(QStringLiteral("ID"), QString::number(resource.id));
        if (!resource.name.isNull())
            entry.insert(QStringLiteral("Name"), QString::fromLatin1(resource.name));
        // Latin-1 maps each byte to one character, so type bytes above 0x7f survive the trip back.
        const QString type = QString::fromLatin1(resource.type);
        // The map hands out a copy of the list, so the extended list has to be inserted again.
        // Order within a type is kept, but the map sorts the types by key.
        QVariantList list = map.value(type).toList();
        list.append(entry);
        map.insert(type, list);
    }
    return map;
}

std::optional<ResourceFork> ResourceFork::fromPropertyList(const QVariantMap& map, QString* error)
{
    ResourceFork fork;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QByteArray type = it.key().toLatin1();
        if (type.size() != 4 || it.value().metaType().id() != QMetaType::QVariantList) {
            fail(error, QStringLiteral("\"%1\" is not a resource type").arg(it.key()));
            return std::nullopt;
        }
        for (const QVariant& value : it.value().toList()) {
            // A value that does not convert to a dictionary gives an empty map, which then fails
            // the number check.
            const QVariantMap entry = value.toMap();
            Resource resource;
            resource.type = type;
            bool ok = false;
            const int id = entry.value(QStringLiteral("ID")).toString().toInt(&ok);
            // The range is checked before narrowing to 16 bits, so 32768 is refused instead of
            // becoming -32768. Data must be a byte array; text is not converted.
            if (!ok || id < -32768 || id > 32767 || entry.value(QStringLiteral("Data")).metaType().id() != QMetaType::QByteArray) {
                fail(error, QStringLiteral("a \"%1\" resource has no number or no data").arg(it.key()));
                return std::nullopt;
            }
            resource.id = int16_t(id);
            resource.data = entry.value(QStringLiteral("Data")).toByteArray();
            if (entry.contains(QStringLiteral("Name"))) {
                // Longer names are cut to the 255 bytes toBytes accepts, not refused.
                resource.name = entry.value(QStringLiteral("Name")).toString().toLatin1().left(255);
                if (resource.name.isNull())
                    resource.name = QByteArray("");
            }
            // Base 0 lets the prefix choose the base, so "0x0020" gives 32. A missing or
            // unreadable value gives 0, and bits above the low byte are dropped.
            resource.attributes = uint8_t(entry.value(QStringLiteral("Attributes")).toString().toUInt(&ok, 0) & 0xff);
            // When entries repeat a type and number, the last one wins, unlike in fromBytes.
            fork.add(resource);
        }
    }
    return fork;
}
