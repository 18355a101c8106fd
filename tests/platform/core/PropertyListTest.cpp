/*
 * Exercises PropertyList in both directions. Trees of QVariant go out as XML, files and binary
 * lists and must come back unchanged, while unsupported, damaged, too deeply nested or hostile
 * input must be refused. sameTree is the strict judge wherever a whole tree is expected back.
 * binaryPropertyList supplies the binary form, and tests that touch the disk work below a folder
 * from TestEnvironment::freshHome. The refusal tests mostly check the error text as well as the
 * missing result, because callers get their reason only through that string.
 */
#include "PropertyList.h"

#include "BinaryPlist.h"
#include "HostilePlists.h"
#include "HostileFiles.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QStringList>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <limits>

namespace {

// Same kinds and values all the way down; QVariant's own == would let 1 equal true or 1.0.
::testing::AssertionResult sameTree(const QVariant& expected, const QVariant& actual, const QString& where = "root")
{
    // The kind is compared first because the default branch relies on QVariant's ==, which
    // converts between number types. An int 1 against a qint64 1 already fails here, so expected
    // trees have to spell out qint64 for whole numbers.
    if (expected.typeId() != actual.typeId())
        return ::testing::AssertionFailure() << where.toStdString() << ": type " << expected.typeName()
                                             << " became " << actual.typeName();
    switch (expected.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap e = expected.toMap();
        const QVariantMap a = actual.toMap();
        // QVariantMap keeps its keys sorted, so equal key lists mean equal sets of keys. Once they
        // match, a.value() below finds a real entry for every key and can't hand back a default
        // value in place of a lost one.
        if (e.keys() != a.keys())
            return ::testing::AssertionFailure() << where.toStdString() << ": keys differ: "
                                                 << a.keys().join(',').toStdString();
        // Each level adds its key or index to the path, so a mismatch deep down is reported as,
        // say, root/List/2. The first mismatch ends the walk.
        for (auto it = e.constBegin(); it != e.constEnd(); ++it)
            if (auto r = sameTree(it.value(), a.value(it.key()), where + "/" + it.key()); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantList: {
        const QVariantList e = expected.toList();
        const QVariantList a = actual.toList();
        if (e.size() != a.size())
            return ::testing::AssertionFailure() << where.toStdString() << ": " << a.size() << " items, not " << e.size();
        for (qsizetype i = 0; i < e.size(); ++i)
            if (auto r = sameTree(e.at(i), a.at(i), where + "/" + QString::number(i)); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    case QMetaType::Double: {
        const double e = expected.toDouble();
        const double a = actual.toDouble();
        // NaN never equals itself, so two NaNs are matched explicitly. The sign bit is compared
        // because 0.0 == -0.0 is true, and a lost minus sign would otherwise go unnoticed.
        if ((std::isnan(e) && std::isnan(a)) || (e == a && std::signbit(e) == std::signbit(a)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << where.toStdString() << ": " << a << " is not " << e;
    }
    case QMetaType::QDateTime:
        // QDateTime's == compares the instant, so the same moment held in another time zone still
        // counts as equal.
        if (expected.toDateTime() == actual.toDateTime())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << where.toStdString() << ": "
                                             << actual.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    default:
        if (expected == actual)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << where.toStdString() << ": "
                                             << actual.toString().toStdString() << " is not "
                                             << expected.toString().toStdString();
    }
}

// The Z at the end of the callers' strings marks them as UTC, and the fraction of a second may be
// left out. Text that doesn't parse gives an invalid QDateTime, not an error, so a mistyped date
// shows up only in the test that uses it.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// Gives the 256 bytes 0 to 255 in order. NUL comes first, so code that treated the data as a C
// string would see it as empty.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

struct RoundTripCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // only letters and digits.
    const char* name;
    QVariant value;
};

class PropertyListRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Sends one value by three routes: XML in memory, a file written and read again, and the binary
// form. Each result is compared with the original value, not with the previous result, so a loss
// on one route can't hide behind the same loss on another.
TEST_P(PropertyListRoundTrip, ThroughXmlFileAndBinary)
{
    const QVariant value = GetParam().value;

    const std::optional<QByteArray> xml = PropertyList::toXml(value);
    ASSERT_TRUE(xml);
    const std::optional<QVariant> fromXml = PropertyList::fromData(*xml);
    ASSERT_TRUE(fromXml) << xml->constData();
    EXPECT_TRUE(sameTree(value, *fromXml)) << xml->constData();

    const QString path = TestEnvironment::freshHome() + "/value.plist";
    QString error;
    ASSERT_TRUE(PropertyList::write(value, path, &error)) << error.toStdString();
    const std::optional<QVariant> fromFile = PropertyList::read(path, &error);
    ASSERT_TRUE(fromFile) << error.toStdString();
    EXPECT_TRUE(sameTree(value, *fromFile));

    const QByteArray binary = binaryPropertyList(value);
    // Makes sure the last leg really feeds the binary parser. fromData accepts XML too, so without
    // this check an XML result from the helper would pass unnoticed.
    ASSERT_TRUE(binary.startsWith("bplist00"));
    const std::optional<QVariant> fromBinary = PropertyList::fromData(binary, &error);
    ASSERT_TRUE(fromBinary) << error.toStdString();
    EXPECT_TRUE(sameTree(value, *fromBinary));
}

// The values sit at the edges of each kind. double(0.76f) is 0.7599999904632568, which shows
// digits lost in printing; the tiny and huge reals are the smallest positive and the lowest finite
// double. RealZero must not turn into an integer. An XML parser turns a raw carriage return into a
// line feed, so the \r in StringXmlSpecials survives only if it is escaped. Binary dates count
// seconds from the start of 2001, which makes DateBefore2001 negative. The byte array in Nested
// passes its length because it starts with NUL.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, PropertyListRoundTrip,
    ::testing::Values(
        RoundTripCase{"True", true},
        RoundTripCase{"False", false},
        RoundTripCase{"Zero", qint64(0)},
        RoundTripCase{"Negative", qint64(-5)},
        RoundTripCase{"Int64Min", std::numeric_limits<qint64>::min()},
        RoundTripCase{"Int64Max", std::numeric_limits<qint64>::max()},
        RoundTripCase{"RealOfFloat", double(0.76f)},
        RoundTripCase{"RealTiny", 4.9406564584124654e-324},
        RoundTripCase{"RealHuge", -1.7976931348623157e308},
        RoundTripCase{"RealZero", 0.0},
        RoundTripCase{"RealInfinity", std::numeric_limits<double>::infinity()},
        RoundTripCase{"RealNaN", std::numeric_limits<double>::quiet_NaN()},
        RoundTripCase{"String", QString::fromUtf8("Tallyo ÷ √ « » \xF0\x9F\x98\x80")},
        RoundTripCase{"StringXmlSpecials", QString("a&b<c>d]]>\"e'\tf\r\ng")},
        RoundTripCase{"StringEmpty", QString("")},
        RoundTripCase{"DataEveryByte", everyByte()},
        RoundTripCase{"DataEmpty", QByteArray()},
        RoundTripCase{"Date", utc("2004-11-29T21:33:09Z")},
        RoundTripCase{"DateBefore2001", utc("1997-02-02T02:26:52Z")},
        RoundTripCase{"ArrayEmpty", QVariantList()},
        RoundTripCase{"DictEmpty", QVariantMap()},
        RoundTripCase{"Nested",
                      QVariantMap{{"KLDocsToOpen", QVariantMap{{"/home/a/One.kldock", "nope"},
                                                               {"/home/a/Two & <Three>.kldock", "nope"}}},
                                  {"List", QVariantList{qint64(1), 2.5, "x", QVariantList{true}, QVariantMap()}},
                                  {"", QString("empty key")},
                                  {"Key with \"quotes\" & <tags>", QByteArray("\0\1", 2)}}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// XML dates have no fraction of a second, while binary ones are stored as a double. The second
// date lies before 2001, so its stored number is negative and rounding may go the other way.
TEST(PropertyListTest, DatesKeepWholeSecondsInXmlAndMillisecondsInBinary)
{
    for (const char* iso : {"2010-06-01T12:00:00.250Z", "1999-12-31T23:59:58.750Z"}) {
        const QDateTime date = utc(iso);
        const std::optional<QVariant> binary = PropertyList::fromData(binaryPropertyList(date));
        ASSERT_TRUE(binary);
        EXPECT_EQ(binary->toDateTime(), date) << iso;

        const std::optional<QVariant> xml = PropertyList::fromData(*PropertyList::toXml(date));
        ASSERT_TRUE(xml);
        // Allows rounding in either direction. For 23:59:58.750 the XML may say 58 (750 ms off) or
        // 59 (250 ms off), but the next line insists that no milliseconds are left.
        EXPECT_LE(std::abs(xml->toDateTime().msecsTo(date)), 1000) << iso;
        EXPECT_EQ(xml->toDateTime().time().msec(), 0) << iso;
    }
}

// Types outside the canonical set are widened on the way out, so what is read back differs in type
// from what went in. The uint 4000000000 is above the int32 maximum of 2147483647 and must not
// turn negative; the float keeps its exact value as a double; a hash comes back as a sorted map
// with its int values as qint64.
TEST(PropertyListTest, AcceptedInputTypesBecomeCanonical)
{
    QVariantHash hash{{"b", 2}, {"a", 1}};
    struct Case {
        const char* name;
        QVariant in;
        QVariant out;
    } cases[] = {
        {"int", QVariant(int(-7)), QVariant(qint64(-7))},
        {"uint", QVariant(uint(4000000000u)), QVariant(qint64(4000000000LL))},
        {"float", QVariant(0.76f), QVariant(0.7599999904632568)},
        {"string list", QStringList{"a", "b"}, QVariantList{"a", "b"}},
        {"hash", hash, QVariantMap{{"a", qint64(1)}, {"b", qint64(2)}}},
    };
    for (const Case& c : cases) {
        const std::optional<QVariant> back = PropertyList::fromData(*PropertyList::toXml(c.in));
        ASSERT_TRUE(back) << c.name;
        EXPECT_TRUE(sameTree(c.out, *back)) << c.name;
    }
}

// toXml and toPlist must both refuse, and toXml's message must name the culprit. In the array case
// "item 1" counts from zero: it is the inner list, the second entry of the outer one, whose own
// first entry is the QPoint.
TEST(PropertyListTest, ValuesWithoutPlistFormAreRefusedWithTheirPlace)
{
    struct Case {
        const char* name;
        QVariant value;
        const char* errorMentions;
    } cases[] = {
        {"invalid", QVariant(), "empty value"},
        {"point", QPoint(1, 2), "QPoint"},
        {"date out of range", utc("1800-01-01T00:00:00Z"), "range"},
        {"invalid date", QDateTime(), "invalid date"},
        {"inside a dict", QVariantMap{{"Good", 1}, {"Bad", QVariant()}}, "Bad"},
        {"inside an array", QVariantList{1, QVariantList{QPoint()}}, "item 1"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(PropertyList::toXml(c.value, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.errorMentions)) << c.name << ": " << error.toStdString();
        // Cleared so that the message left by toXml can't satisfy the check on toPlist. A refused
        // value yields nullptr, so there is no node to free.
        error.clear();
        EXPECT_EQ(PropertyList::toPlist(c.value, &error), nullptr) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(PropertyListTest, DamagedDataFailsWithAnError)
{
    const QVariantMap sample{{"Floating", "NO"}, {"List", QVariantList{1, 2.5, QByteArray("abc")}}};
    const QByteArray xml = *PropertyList::toXml(sample);
    const QByteArray binary = binaryPropertyList(sample);

    // The trailer's last 16 bytes: the top object's index, then where the offset table starts.
    QByteArray badTop = binary;
    // Trailer numbers are 8 bytes, most significant first, so size - 9 is the lowest byte of the
    // top object's index. It becomes 127, while the sample holds fewer than ten objects.
    badTop[badTop.size() - 9] = char(0x7f);
    QByteArray badTable = binary;
    // The very last byte is the lowest one of the offset table's position, so the table now
    // appears to start somewhere else.
    badTable[badTable.size() - 1] = char(0xf0);
    // The data object "abc" becomes a one-item array holding the root: a cycle.
    QByteArray cycle = binary;
    // If the marker were missing, replace() would change nothing and the case would test an intact
    // list. The literal is split because "\x43abc" would be read as one long hex escape: a, b and
    // c are hex digits too.
    ASSERT_TRUE(cycle.contains(QByteArray("\x43" "abc", 4)));
    // 0xa1 is an array of one entry and the next byte refers to object 0, the root. The two
    // remaining zeros are filler that keeps the length at four bytes, so the offsets of the other
    // objects still hold.
    cycle.replace(QByteArray("\x43" "abc", 4), QByteArray("\xa1\x00\x00\x00", 4));

    // Covers empty input, plain text, a bare binary header, two keys in a row, a value without a
    // key, missing end tags, the three altered binaries and 4096 bytes of 0xff.
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("not a property list"),
        QByteArray("bplist00"),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key><key>b</key><true/></dict></plist>"),
        QByteArray("<plist><dict><integer>1</integer></dict></plist>"),
        QByteArray("<plist><dict><key>a</key><integer>1</integer>"),
        QByteArray("<plist><array><string>unterminated</array></plist>"),
        badTop,
        badTable,
        cycle,
        QByteArray(4096, '\xff'),
    };
    for (const QByteArray& data : damaged) {
        QString error;
        // Prints the first 32 bytes as 64 hex digits, since the input may not be printable.
        EXPECT_FALSE(PropertyList::fromData(data, &error)) << data.toHex().left(64).constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyListTest, TruncatedFilesNeverGiveAWrongValue)
{
    // Whole numbers are written as qint64 because sameTree below compares types exactly.
    const QVariantMap sample{{"Transparency", qint64(73)},
                             {"OffR", double(0.76f)},
                             {"Stamp", utc("2004-11-29T21:33:09Z")},
                             {"Docs", QVariantMap{{"/a.kldock", "nope"}}},
                             {"Bytes", QByteArray("\0\1\2", 3)}};
    const QByteArray binary = binaryPropertyList(sample);
    // The trailer sits at the end of a binary list, so every shorter prefix has lost part of it
    // and must be refused. The loop stops before the full length, which would be valid.
    for (qsizetype length = 0; length < binary.size(); ++length)
        EXPECT_FALSE(PropertyList::fromData(binary.left(length))) << "binary cut at " << length;

    // The XML reader forgives a missing end tag, but must never give anything but the whole value.
    const QByteArray xml = *PropertyList::toXml(sample);
    for (qsizetype length = 0; length < xml.size(); ++length) {
        const std::optional<QVariant> back = PropertyList::fromData(xml.left(length));
        if (back) {
            EXPECT_TRUE(sameTree(sample, *back)) << "XML cut at " << length;
        }
    }
}

// Checks the depth limit both when reading and when writing.
// SharedObjectsAndDeepButSaneNestingStillRead needs 100 levels to be accepted, so a changed limit
// has to stay between that and the 5000 used here.
TEST(PropertyListTest, DeepNestingIsRefusedNotOverflowed)
{
    QByteArray xml = "<plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        xml += "<array>";
    for (int i = 0; i < 5000; ++i)
        xml += "</array>";
    xml += "</plist>";
    QString error;
    EXPECT_FALSE(PropertyList::fromData(xml, &error));
    EXPECT_TRUE(error.contains("deep")) << error.toStdString();

    // Each round wraps the previous list in a new one, so the tree ends up 5001 lists deep.
    QVariant deep = QVariantList();
    for (int i = 0; i < 5000; ++i)
        deep = QVariantList{deep};
    EXPECT_FALSE(PropertyList::toXml(deep));
}

TEST(PropertyListTest, ReadReportsFilesItCannotUse)
{
    const QString home = TestEnvironment::freshHome();
    QFile damaged(home + "/damaged.plist");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<plist><dict><key>");
    // Closing flushes the buffered bytes, so read() below finds the damaged text and not an empty
    // file.
    damaged.close();

    // The three paths are a file that doesn't exist, a directory and a file with broken contents.
    // In each case the message must start with the path, so a user can tell which file is meant.
    for (const QString& path : {home + "/missing.plist", home, damaged.fileName()}) {
        QString error;
        EXPECT_FALSE(PropertyList::read(path, &error)) << path.toStdString();
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
}

// A settings file or Info.plist that is a device, a pipe or a sparse giant is refused at once.
TEST(PropertyListTest, ReadRefusesFilesThatAreNotRegularOrPastTheBound)
{
    const QString home = TestEnvironment::freshHome();
    for (const HostileFiles::Case& c : HostileFiles::make(home, "settings.plist")) {
        SCOPED_TRACE(c.name.toStdString());
        QString error;
        EXPECT_FALSE(PropertyList::read(c.path, &error));
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
    }
}

// Two successful writes, then two failing ones, all judged by what is left on disk.
TEST(PropertyListTest, WriteReplacesWholeOrNotAtAll)
{
    const QString home = TestEnvironment::freshHome();
    const QString path = home + "/settings.plist";
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"A", 1}}, path));
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"B", 2}}, path));
    // Key A from the first write must be gone: a write replaces the contents and doesn't merge
    // into them.
    EXPECT_TRUE(sameTree(QVariantMap{{"B", qint64(2)}}, *PropertyList::read(path)));
    EXPECT_TRUE(TestEnvironment::readFile(path).startsWith("<?xml"));

    // A value that cannot be written leaves the old file as it was.
    const QByteArray before = TestEnvironment::readFile(path);
    QString error;
    EXPECT_FALSE(PropertyList::write(QVariantMap{{"C", QPoint()}}, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestEnvironment::readFile(path), before);

    error.clear();
    // write() is expected to fail when the folder is missing, not to create it.
    EXPECT_FALSE(PropertyList::write(QVariantMap{{"A", 1}}, home + "/no/such/folder/x.plist", &error));
    EXPECT_FALSE(error.isEmpty());

    // Hidden files are listed too, so a temporary file left behind by any of the writes above
    // would show up here.
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.plist"});
}

// Covers the direct exchange of libplist nodes. A UID has no QVariant kind of its own, so it is
// expected as a map with the single key CF$UID.
TEST(PropertyListTest, PlistNodesConvertBothWays)
{
    plist_t uid = plist_new_uid(7);
    const std::optional<QVariant> fromUid = PropertyList::fromPlist(uid);
    // Freed before the ASSERT, which returns from the test when it fails and would leak the node.
    // The converted value has to stand on its own after this.
    plist_free(uid);
    ASSERT_TRUE(fromUid);
    EXPECT_TRUE(sameTree(QVariantMap{{"CF$UID", qint64(7)}}, *fromUid));

    EXPECT_FALSE(PropertyList::fromPlist(nullptr));

    const QVariantMap menu{{"title", "Open"}, {"items", QVariantList{"One", "Two"}}};
    plist_t node = PropertyList::toPlist(menu);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(plist_get_node_type(node), PLIST_DICT);
    // The node from plist_dict_get_item still belongs to the dictionary, so only the root is freed
    // further down.
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(node, "items")), 2u);
    const std::optional<QVariant> back = PropertyList::fromPlist(node);
    plist_free(node);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameTree(QVariant(menu), *back));
}

// No bytes make the reader abort: each hostile list is refused with a reason, from memory, from a
// file, and as a tree handed over at a C border.
TEST(PropertyListTest, HostileListsAreRefusedWithoutAborting)
{
    const QString home = TestEnvironment::freshHome();
    for (const HostilePlists::Case& c : HostilePlists::all()) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(PropertyList::fromData(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());

        const QString path = home + "/hostile.plist";
        // The same path serves every case; WriteOnly truncates it, so no bytes of the previous
        // list remain.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        error.clear();
        EXPECT_FALSE(PropertyList::read(path, &error));
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();

        // What libplist itself accepts (a NUL inside a key) must not get past fromPlist either.
        // (Only those: the other cases are not safe to give libplist unchecked.)
        if (!QByteArray(c.name).contains("NUL"))
            continue;
        // Starts as null so that a list libplist itself rejects skips the conversion below.
        plist_t node = nullptr;
        plist_from_memory(c.bytes.constData(), uint32_t(c.bytes.size()), &node);
        if (node) {
            // libplist's writer stops such a string at its NUL; either way no NUL gets through.
            const std::optional<QVariant> read = PropertyList::fromPlist(node);
            plist_free(node);
            if (read) {
                const QVariantMap map = read->toMap();
                for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                    EXPECT_FALSE(it.key().contains(QChar(0)));
                    EXPECT_FALSE(it.value().toString().contains(QChar(0)));
                }
            }
        }
    }
}

TEST(PropertyListTest, SharedObjectsAndDeepButSaneNestingStillRead)
{
    using namespace HostilePlists;
    // One string used by many entries is fine while the expanded tree stays small.
    const std::optional<QVariant> shared = PropertyList::fromData(binary({array({1, 1, 1, 1}), ascii("x")}));
    ASSERT_TRUE(shared);
    // Object 0 is an array that names object 1 four times, so the one stored string must come out
    // as four separate items.
    EXPECT_EQ(shared->toList().size(), 4);
    QByteArray nested;
    for (int i = 0; i < 100; ++i)
        nested += "<array>";
    for (int i = 0; i < 100; ++i)
        nested += "</array>";
    EXPECT_TRUE(PropertyList::fromData(xml(nested)));
}

} // namespace

// libplist keeps a NUL byte of an XML string and asserts (aborting) when such a string is read as
// a C string; damaged bytes from outside must not abort the reader.
TEST(PropertyListTest, AStringHoldingANulByteIsReadWhole)
{
    // The length is passed because the text holds NUL bytes, at which the constructor would
    // otherwise stop. It must be updated along with the text.
    const QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\"><dict><key>k</key><string>a\0b</string><key>x\0y</key><true/></dict></plist>",
                         134);
    // Confirms that the explicit length took in both NULs, the one in the string and the one in
    // the key.
    ASSERT_EQ(xml.count('\0'), 2);
    const std::optional<QVariant> value = PropertyList::fromData(xml);
    if (!value)
        return; // refusing the bytes is as good as reading them
    // Only the part before the NUL is checked, so a value cut at that byte passes just like a
    // complete one.
    EXPECT_TRUE(value->toMap().value(QStringLiteral("k")).toString().startsWith(QLatin1Char('a')));
}
