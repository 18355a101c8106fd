/*
 * Builds damaged, truncated or extreme property lists in memory, as XML text and as binary files.
 * Small encoders make single objects; binary() lays them end to end and adds the offset table and
 * trailer, while xml() wraps a body as it stands, without escaping. all() combines them into
 * labelled cases. A binary object is referred to by its position in the vector, so the order of
 * the vector is part of the case.
 */
#pragma once

// Property lists an attacker or a damaged disk can produce, for every reader that takes one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <utility>
#include <vector>

namespace HostilePlists {

struct Case
{
    const char* name;
    QByteArray bytes;
};

// A binary property list of the given objects (references two bytes wide), root first.
inline QByteArray binary(const std::vector<QByteArray>& objects, quint64 root = 0, quint64 claimedCount = 0)
{
    // Offsets count from the start of this eight-byte header, so the first object lies at 8.
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.push_back(quint32(out.size()));
        out += object;
    }
    const quint64 table = quint64(out.size());
    for (quint32 offset : offsets) {
        char be[4];
        qToBigEndian(offset, be);
        out.append(be, 4);
    }
    // After the two sizes come the object count, root index and table position, each eight bytes,
    // big-endian. Count and root go in unchecked, so a case can claim what is not there; a
    // claimedCount of 0 means the true count.
    QByteArray trailer(32, '\0');
    trailer[6] = 4; // offset size
    trailer[7] = 2; // reference size
    qToBigEndian(claimedCount ? claimedCount : quint64(objects.size()), trailer.data() + 8);
    qToBigEndian(root, trailer.data() + 16);
    qToBigEndian(table, trailer.data() + 24);
    return out + trailer;
}

inline QByteArray ref(quint16 index)
{
    char be[2];
    qToBigEndian(index, be);
    return QByteArray(be, 2);
}

inline QByteArray ascii(const QByteArray& text)
{
    // The low four bits hold the length, so "key" starts with 0x53; 15 there would announce a
    // separate length.
    return QByteArray(1, char(0x50 | text.size())) + text; // shorter than 15
}

inline QByteArray array(const QList<quint16>& refs)
{
    // Holds 14 references at most (0xAE), for the same reason as the length in ascii().
    QByteArray out(1, char(0xA0 | refs.size()));
    for (quint16 r : refs)
        out += ref(r);
    return out;
}

inline QByteArray xml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Each one must be refused, with no abort, by whatever reads property lists.
inline QList<Case> all()
{
    QList<Case> cases;
    cases.append({"NUL in an XML string", xml("<dict><key>k</key><string>a&#0;b</string></dict>")});
    cases.append({"NUL in an XML key", xml("<dict><key>a&#0;b</key><string>v</string></dict>")});
    cases.append({"raw NUL in an XML string", xml(QByteArray("<dict><key>k</key><string>a") + '\0' + "b</string></dict>")});
    // 0xD1 is a dictionary of one pair: object 1 is the key, object 2 the value. The explicit
    // length of 3 keeps what follows the NUL.
    cases.append({"NUL in a binary string", binary({QByteArray("\xD1", 1) + ref(1) + ref(2), ascii("k"), ascii(QByteArray("a\0b", 3))})});
    cases.append({"NUL in a binary key", binary({QByteArray("\xD1", 1) + ref(1) + ref(2), ascii(QByteArray("a\0b", 3)), ascii("v")})});
    cases.append({"NUL in a UTF-16 key", binary({QByteArray("\xD1", 1) + ref(1) + ref(2), QByteArray("\x62\x00\x61\x00\x00", 5), ascii("v")})});
    {
        QByteArray deep;
        for (int i = 0; i < 100000; ++i)
            deep += "<array>";
        for (int i = 0; i < 100000; ++i)
            deep += "</array>";
        cases.append({"XML nested 100000 deep", xml(deep)});
    }
    {
        std::vector<QByteArray> chain;
        // Object i holds only object i + 1; object 4999 is an empty array and ends the chain.
        for (int i = 0; i < 5000; ++i)
            chain.push_back(i + 1 < 5000 ? array({quint16(i + 1)}) : array({}));
        cases.append({"binary nested 5000 deep", binary(chain)});
    }
    cases.append({"binary array that holds itself", binary({array({0})})});
    {
        // Each level refers to the one below 14 times: 14^12 values once expanded.
        std::vector<QByteArray> levels;
        // Objects 0 to 11 are arrays and object 12 is the string, so the whole file takes just 442
        // bytes.
        for (int i = 0; i < 12; ++i)
            levels.push_back(array(QList<quint16>(14, quint16(i + 1))));
        levels.push_back(ascii("x"));
        cases.append({"binary shared references expanding to 14^12 values", binary(levels)});
    }
    // 0xAF says that a count follows and 0x12 that it is a four-byte integer, here 4294967295, yet
    // one reference is present.
    cases.append({"binary array claiming 4 billion items",
                  binary({QByteArray("\xAF\x12\xFF\xFF\xFF\xFF", 6) + ref(0)})});
    cases.append({"binary trailer claiming 2^60 objects", binary({array({})}, 0, quint64(1) << 60)});
    cases.append({"binary root past the objects", binary({array({})}, 7)});
    cases.append({"binary reference past the objects", binary({array({9})})});
    {
        const QByteArray whole = binary({QByteArray("\xD1", 1) + ref(1) + ref(2), ascii("key"), ascii("value")});
        // Keeps 33 of 67 bytes: header and objects whole, the offset table two bytes short, no
        // trailer.
        cases.append({"binary cut short", whole.left(whole.size() / 2)});
        cases.append({"binary header only", QByteArray("bplist00")});
    }
    {
        QByteArray date("\x33", 1);
        date += QByteArray("\x7F\xF8\0\0\0\0\0\0", 8); // NaN
        cases.append({"binary date that is NaN", binary({date})});
    }
    // Found by the fuzz target: a key whose object offset lies past the objects.
    cases.append({"binary key offset past the objects",
                  QByteArray::fromBase64("YnBsaXN0MDDSAQIDDFFBUUKmBAUGBwgJEAEjQAQAAAAAAABReAlCAAHRCgtRa1F2YgDpTi0IDfHu594jJSYpLC4s"
                                         "MAAAAAAAAAEBAAAAAAAAAA0AAAAAAAAAAAAAAAAAAAA1")});
    // Sixty bytes end right after the opening plist tag, so the dictionary is gone as well.
    cases.append({"XML cut short", xml("<dict><key>k</key><string>value</string></dict>").left(60)});
    cases.append({"XML date in the year 9999", xml("<date>9999-01-01T00:00:00Z</date>")});
    return cases;
}

} // namespace HostilePlists
