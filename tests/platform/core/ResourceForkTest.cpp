/*
 * A small fork of four resources is written out, read back and compared, and is then the raw
 * material for damaged copies that the reader has to refuse. The damage is done by writing
 * big-endian numbers at fixed places of the layout: a header with two offsets and two lengths, the
 * data area, and a map holding the type list and the reference lists. The last test wraps the same
 * fork in an AppleDouble companion and takes it out again. Refusals are expected to come with an
 * error text.
 */
#include "AppleDouble.h"
#include "PropertyList.h"
#include "ResourceFork.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The four resources cover the awkward combinations: a name that is empty but not null beside one
// that is null, a resource without bytes, an attribute that is set, and the number 5002 used by
// two types, so a lookup must match type and number together.
ResourceFork sample()
{
    ResourceFork fork;
    fork.add({"LPic", 5000, QByteArray(""), 0, QByteArray(106, '\x01')});
    // The length 6 is given because the text starts with a zero byte. The literal is split after
    // \x03 because a, b and c are hex digits and would otherwise be read as part of the escape.
    fork.add({"STR#", 5001, "German", 0, QByteArray("\x00\x01\x03" "abc", 6)});
    fork.add({"STR#", 5002, "English", 0x20, QByteArray(300, 'e')});
    fork.add({"TEXT", 5002, QByteArray(), 0, QByteArray()}); // no name, no bytes
    return fork;
}

// Equal counts plus finding each of a's resources in b make the two forks equal, since a type and
// number occur once in a fork. The order of resources isn't compared. A failed ASSERT leaves this
// helper, not the calling test.
void expectSame(const ResourceFork& a, const ResourceFork& b)
{
    ASSERT_EQ(a.resources().size(), b.resources().size());
    for (const Resource& r : a.resources()) {
        const Resource* other = b.find(r.type, r.id);
        ASSERT_NE(other, nullptr) << r.type.constData() << ' ' << r.id;
        EXPECT_EQ(other->name, r.name);
        EXPECT_EQ(other->name.isNull(), r.name.isNull()) << "a name of length 0 is not the same as no name";
        EXPECT_EQ(other->attributes, r.attributes);
        EXPECT_EQ(other->data, r.data);
    }
}

// These write and read in place without a bounds check, so the field has to lie wholly inside the
// bytes. data() detaches first, so a copy of a fork can be changed while the original keeps its
// bytes.
void put16(QByteArray& bytes, qsizetype at, uint16_t value) { qToBigEndian(value, bytes.data() + at); }
void put32(QByteArray& bytes, qsizetype at, uint32_t value) { qToBigEndian(value, bytes.data() + at); }
uint32_t get32(const QByteArray& bytes, qsizetype at) { return qFromBigEndian<uint32_t>(bytes.constData() + at); }

} // namespace

TEST(ResourceForkTest, RoundTripsThroughTheForkLayoutAndThePropertyListForm)
{
    const ResourceFork fork = sample();
    const std::optional<QByteArray> bytes = fork.toBytes();
    ASSERT_TRUE(bytes);
    // Header: data at 256, the map right after it.
    EXPECT_EQ(get32(*bytes, 0), 256u);
    // The map offset is the data offset plus the data length at byte 8. With the next check, map
    // offset plus map length equals the file size, so there are no gaps and nothing trails.
    EXPECT_EQ(get32(*bytes, 4), 256u + get32(*bytes, 8));
    EXPECT_EQ(qsizetype(get32(*bytes, 4) + get32(*bytes, 12)), bytes->size());
    const std::optional<ResourceFork> read = ResourceFork::fromBytes(*bytes);
    ASSERT_TRUE(read);
    expectSame(fork, *read);

    // The property-list form goes through a real XML property list as a disk image carries it.
    const std::optional<QByteArray> xml = PropertyList::toXml(fork.toPropertyList());
    ASSERT_TRUE(xml);
    const std::optional<QVariant> back = PropertyList::fromData(*xml);
    ASSERT_TRUE(back);
    const std::optional<ResourceFork> fromPlist = ResourceFork::fromPropertyList(back->toMap());
    ASSERT_TRUE(fromPlist);
    EXPECT_EQ(fromPlist->find("STR#", 5002)->attributes, 0x20);
    EXPECT_EQ(fromPlist->find("LPic", 5000)->name, QByteArray(""));
    EXPECT_EQ(fromPlist->find("STR#", 5001)->data, QByteArray("\x00\x01\x03" "abc", 6));
}

TEST(ResourceForkTest, AddingReplacesTheSameTypeAndNumberAndAnEmptyForkIsValid)
{
    ResourceFork fork = sample();
    // Type and number match a resource already in the sample, so the count stays at 4 and the new
    // bytes take the place of the old.
    fork.add({"STR#", 5001, "German", 0, "new"});
    EXPECT_EQ(fork.resources().size(), 4);
    EXPECT_EQ(fork.find("STR#", 5001)->data, QByteArray("new"));

    const std::optional<QByteArray> empty = ResourceFork().toBytes();
    ASSERT_TRUE(empty);
    const std::optional<ResourceFork> read = ResourceFork::fromBytes(*empty);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEmpty());

    QString error;
    ResourceFork bad;
    // A type is four bytes in the map and a name's length is one byte. Eight letters and a name of
    // 256 bytes can't be stored, and toBytes() has to fail instead of cutting them.
    bad.add({"LONGTYPE", 1, QByteArray(), 0, "x"});
    EXPECT_FALSE(bad.toBytes(&error));
    ResourceFork longName;
    longName.add({"TEXT", 1, QByteArray(256, 'n'), 0, "x"});
    EXPECT_FALSE(longName.toBytes(&error));
}

TEST(ResourceForkTest, HostileForksAreRefusedWithoutHarm)
{
    // The offsets below assume the layout toBytes() gives this sample: the type list starts 28
    // bytes into the map with a two-byte count, followed by entries of eight bytes. An entry holds
    // the type, the reference count at 4 and the reference list's offset at 6, measured from the
    // start of the type list.
    const QByteArray good = *sample().toBytes();
    const qsizetype map = get32(good, 4);
    const qsizetype typeList = map + 28;
    // The first type's first reference.
    const qsizetype firstRef = typeList + qFromBigEndian<uint16_t>(good.constData() + typeList + 2 + 6);

    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    // Each entry breaks one thing and leaves the rest valid, so a refusal can be put down to that
    // thing. Counts are stored less one, so 0xfffe claims 65535 items. The shared list is made by
    // copying the first type's list offset into the second type's entry, eight bytes further on.
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"cut in the header", [](QByteArray& b) { b.truncate(10); }},
        {"cut in the map", [](QByteArray& b) { b.chop(20); }},
        {"data length past the end", [](QByteArray& b) { put32(b, 8, 0x7fffffff); }},
        {"map offset past the end", [&](QByteArray& b) { put32(b, 4, uint32_t(b.size())); }},
        {"map inside the data", [&](QByteArray& b) { put32(b, 4, 256); }},
        {"type list past the map", [&](QByteArray& b) { put16(b, map + 24, 0xfff0); }},
        {"huge type count", [&](QByteArray& b) { put16(b, typeList, 0xfffe); }},
        {"huge reference count", [&](QByteArray& b) { put16(b, typeList + 2 + 4, 0xfffe); }},
        {"reference list past the map", [&](QByteArray& b) { put16(b, typeList + 2 + 6, 0xfff0); }},
        {"reference list on the type list", [&](QByteArray& b) { put16(b, typeList + 2 + 6, 0); }},
        {"two types share a reference list",
         [&](QByteArray& b) { put16(b, typeList + 2 + 8 + 6, qFromBigEndian<uint16_t>(b.constData() + typeList + 2 + 6)); }},
        {"data offset past the data", [&](QByteArray& b) { b[firstRef + 5] = char(0x7f); }},
        {"data length past the data", [&](QByteArray& b) { put32(b, 256, 0x00ffffff); }},
        {"name past the map", [&](QByteArray& b) { put16(b, firstRef + 2, 0xfff0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so damage doesn't add up.
        QByteArray bytes = good;
        c.damage(bytes);
        QString error;
        EXPECT_FALSE(ResourceFork::fromBytes(bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ResourceForkTest, TwoReferencesToTheSameDataAreRefused)
{
    ResourceFork fork;
    fork.add({"TEXT", 1, QByteArray(), 0, "first"});
    fork.add({"TEXT", 2, QByteArray(), 0, "second"});
    QByteArray bytes = *fork.toBytes();
    const qsizetype map = get32(bytes, 4);
    // Both resources have the same type, so their references stand in one list, twelve bytes each.
    // Bytes 5 to 7 of a reference are its data offset within the data area; zeroed in the second
    // reference, they name the place where the first resource begins.
    const qsizetype refs = map + 28 + qFromBigEndian<uint16_t>(bytes.constData() + map + 28 + 2 + 6);
    // The second reference points at the first one's data.
    bytes[refs + 12 + 5] = 0;
    bytes[refs + 12 + 6] = 0;
    bytes[refs + 12 + 7] = 0;
    QString error;
    EXPECT_FALSE(ResourceFork::fromBytes(bytes, &error));
    // The text is checked too, because a refusal for some other reason would also satisfy the line
    // above.
    EXPECT_TRUE(error.contains("share")) << error.toStdString();
}

TEST(AppleDoubleTest, CarriesAResourceForkAndRefusesWhatIsNotOne)
{
    const QByteArray fork = *sample().toBytes();
    const QByteArray companion = AppleDouble::withResourceFork(fork);
    EXPECT_EQ(qFromBigEndian<uint32_t>(companion.constData()), 0x00051607u);
    const std::optional<QByteArray> back = AppleDouble::resourceFork(companion);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, fork);
    EXPECT_EQ(AppleDouble::companionPath("/some/folder/My Disk.dmg"), QString("/some/folder/._My Disk.dmg"));

    QByteArray pastTheEnd = companion;
    // The header takes 26 bytes and an entry 12, with its length at byte 8. That makes 46 the
    // length field of the second entry, which is where the companion holds the fork.
    put32(pastTheEnd, 26 + 12 + 8, 0x7fffffff); // the fork entry's length
    // Twenty bytes are fewer than the header's 26, so the second case ends before the entry count
    // can be read.
    for (const QByteArray& bad : {QByteArray("not a companion at all"), companion.left(20), pastTheEnd}) {
        QString error;
        EXPECT_FALSE(AppleDouble::resourceFork(bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}
