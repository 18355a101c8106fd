// The one-pass XML reader against the general (checked, then libplist) reader: whatever the
// one-pass reader takes must read exactly as the general reader reads it, and what it leaves
// must get the general reader's value or error unchanged.
#include "PropertyList.h"
#include "PropertyListReaders.h"
#include "PropertyListTrees.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using PropertyListTrees::describe;

// Whether the one-pass reader took the bytes, and whether both readers and fromData agree.
::testing::AssertionResult readersAgree(const QByteArray& bytes, bool* taken = nullptr)
{
    QString generalError;
    const std::optional<QVariant> general = PropertyList::Readers::general(bytes, &generalError);
    const std::optional<QVariant> fast = PropertyList::Readers::commonXml(bytes);
    QString error;
    const std::optional<QVariant> read = PropertyList::fromData(bytes, &error);
    // Set before any check can return, so the caller learns which way the bytes went even when the
    // readers disagree.
    if (taken)
        *taken = fast.has_value();
    // Only this direction is a fault: the one-pass reader may leave anything to the general one,
    // but must not accept what that one refuses. Past this check a fast value implies a general
    // value, so the next one can dereference both.
    if (fast && !general)
        return ::testing::AssertionFailure() << "taken by the one-pass reader, refused by the general one ("
                                             << generalError.toStdString() << ")";
    // The values are compared as text from describe. Some trees below hold NaN, which does not
    // equal itself as a number.
    if (fast && describe(*fast) != describe(*general))
        return ::testing::AssertionFailure() << "one-pass " << describe(*fast).left(300).toStdString() << "\ngeneral  "
                                             << describe(*general).left(300).toStdString();
    // fromData is what callers use, so it must match the general reader both in whether there is a
    // value and in the value, whichever reader supplied it.
    if (read.has_value() != general.has_value() || (read && describe(*read) != describe(*general)))
        return ::testing::AssertionFailure() << "fromData differs from the general reader";
    // The error text matters only when nothing was read, and then it must be the general reader's
    // word for word.
    if (!read && error != generalError)
        return ::testing::AssertionFailure() << "error \"" << error.toStdString() << "\" is not \""
                                             << generalError.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// The body goes in unchecked, so a malformed one reaches the readers as it is. The line feeds
// around it put white space between the plist tags and the value in every case that uses this.
QByteArray written(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + body + "\n</plist>\n";
}

// nested(2) gives two arrays around one true. The plist element adds a level above, so nested(501)
// is 503 levels with the innermost value: too deep for the one-pass reader, yet within the 512
// that PropertyListBoundsTest.cpp has the general reader accept. nested(600) is past both.
QByteArray nested(int depth)
{
    return QByteArray("<array>").repeated(depth) + "<true/>" + QByteArray("</array>").repeated(depth);
}

// One input and the path it should take. A false in taken does not mean that the input is invalid,
// only that the one-pass reader must leave it; the general reader may still give a value or an
// error.
struct Case
{
    const char* name;
    // Bytes holding a NUL need an explicit length, since a plain literal would end there. The raw
    // NUL case passes 20: 8 for the start tag, 3 for the text and 9 for the end tag.
    QByteArray bytes;
    bool taken;
};

// Taken: what writers make, and plain variations of it. Left: every odd spelling, each read
// differently by one XML reader or another, and every fault.
const Case kCases[] = {
    {"every kind", written("<dict><key>a</key><array><string>s</string><integer>-12</integer><real>0.5</real>"
                           "<true/><false/><date>2004-11-29T21:33:09Z</date><data>AAEC</data><dict/><array/></array>"
                           "<key>b</key><string/></dict>"),
     true},
    {"no declaration or DOCTYPE", "<plist><true/></plist>", true},
    {"short declaration", "<?xml version=\"1.0\"?><plist><true/></plist>", true},
    {"declaration in lower case", "<?xml version=\"1.0\" encoding=\"utf-8\"?><plist><true/></plist>", true},
    {"declaration in single quotes", "<?xml version='1.0'?><plist><true/></plist>", false},
    {"Latin-1 declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xc3\xa9</string></plist>", false},
    {"space before the declaration", " <?xml version=\"1.0\"?><plist><true/></plist>", false},
    {"DOCTYPE with a subset", "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><string>&x;</string></plist>", false},
    {"byte order mark", "\xef\xbb\xbf<plist><true/></plist>", false},
    {"comments between elements", "<!-- a --><plist><!----><dict><!-- <key>x</key> --><key>k</key><!-- b -->"
                                  "<true/><!-- é --></dict></plist><!-- c -->", true},
    {"comment holding --", "<plist><!-- a--b --><true/></plist>", false},
    {"comment ending in -", "<plist><!-- a ---><true/></plist>", false},
    {"control character in a comment", "<plist><!-- \x01 --><true/></plist>", false},
    {"CR and tabs between elements", "<plist>\r\n<array>\r\n\t<true/>\r\n</array>\r\n</plist>", true},
    {"text between elements", "<plist><array>x<true/></array></plist>", false},
    {"predefined entities", written("<string>&amp;&lt;&gt;&quot;&apos;</string>"), true},
    {"character references", written("<string>&#65;&#x42;&#x0041;&#13;&#9;&#x1F600;&#xFDD0;&#x10FFFF;</string>"), true},
    {"longest character references", written("<string>&#x000041;&#0000065;</string>"), true},
    {"too long a hexadecimal reference", written("<string>&#x0000041;</string>"), false},
    {"too long a decimal reference", written("<string>&#00000065;</string>"), false},
    {"capital X reference", written("<string>&#X43;</string>"), false},
    {"reference to NUL", written("<string>a&#0;b</string>"), false},
    {"reference to a surrogate", written("<string>&#xD800;</string>"), false},
    {"reference to U+FFFE", written("<string>&#xFFFE;</string>"), false},
    {"reference past Unicode", written("<string>&#x110000;</string>"), false},
    {"unknown entity", written("<string>&foo;</string>"), false},
    {"entity in capitals", written("<string>&AMP;</string>"), false},
    {"lone ampersand", written("<string>a&b</string>"), false},
    {"reference without semicolon", written("<string>&#65</string>"), false},
    {"raw CR in a string", written("<string>a\r\nb</string>"), false},
    {"greater-than in a string", written("<string>a>b</string>"), false},
    {"]]> in a string", written("<string>a]]>b</string>"), false},
    {"CDATA", written("<string><![CDATA[x<y]]></string>"), false},
    {"comment inside a string", written("<string>a<!--c-->b</string>"), false},
    {"spaces kept in strings and keys", written("<dict><key> k </key><string>  a\tb\n </string></dict>"), true},
    {"UTF-8 of every length", written("<string>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x80\xef\xbf\xbd</string>"), true},
    {"DEL and C1 controls", written("<string>\x7f\xc2\x85\xc2\x9f</string>"), true},
    {"invalid UTF-8", written("<string>\xe9</string>"), false},
    {"overlong UTF-8", written("<string>\xc0\xaf</string>"), false},
    {"encoded surrogate", written("<string>\xed\xa0\x80</string>"), false},
    {"encoded U+FFFF", written("<string>\xef\xbf\xbf</string>"), false},
    {"past U+10FFFF", written("<string>\xf4\x90\x80\x80</string>"), false},
    {"UTF-8 cut at the end of a string", written("<string>\xe2\x82</string>"), false},
    {"raw NUL in a string", written(QByteArray("<string>a\0b</string>", 20)), false},
    {"control character in a string", written("<string>\x1b</string>"), false},
    {"integers", written("<array><integer>0</integer><integer>7</integer><integer>-999999999999999999</integer>"
                         "<integer>999999999999999999</integer></array>"),
     true},
    {"integer with a plus", written("<integer>+5</integer>"), false},
    {"octal integer", written("<integer>010</integer>"), false},
    {"hexadecimal integer", written("<integer>0x10</integer>"), false},
    {"integer in spaces", written("<integer> 5 </integer>"), false},
    {"19-digit integer", written("<integer>9223372036854775807</integer>"), false},
    {"unsigned 64-bit integer", written("<integer>18446744073709551615</integer>"), false},
    {"minus zero integer", written("<integer>-0</integer>"), false},
    {"empty integer", written("<integer></integer>"), false},
    {"integer with trailing letters", written("<integer>5a</integer>"), false},
    {"reals", written("<array><real>1.5</real><real>-0.0</real><real>0.10000000000000001</real><real>1E10</real>"
                      "<real>1.0000000000000001e+300</real><real>4.9406564584124654e-324</real>"
                      "<real>2.2250738585072011e-308</real><real>123</real><real>-7e-3</real></array>"),
     true},
    {"real without leading digit", written("<real>.5</real>"), false},
    {"real ending in a point", written("<real>5.</real>"), false},
    {"real with a plus", written("<real>+1.5</real>"), false},
    {"real infinity as written", written("<real>+infinity</real>"), false},
    {"real NaN as written", written("<real>nan</real>"), false},
    {"hexadecimal real", written("<real>0x1p3</real>"), false},
    {"real in spaces", written("<real> 1.5</real>"), false},
    {"real with a comma", written("<real>1,5</real>"), false},
    {"real too large", written("<real>1e400</real>"), false},
    {"empty real", written("<real/>"), false},
    {"dates", written("<array><date>1970-01-01T00:00:00Z</date><date>2000-02-29T12:00:00Z</date>"
                      "<date>1933-01-01T00:00:00Z</date><date>2068-12-31T23:59:59Z</date></array>"),
     true},
    {"date before the range", written("<date>1932-12-13T20:45:52Z</date>"), false},
    {"date after the range", written("<date>2069-01-19T03:14:07Z</date>"), false},
    {"date in 9999", written("<date>9999-01-01T00:00:00Z</date>"), false},
    {"date on 30 February", written("<date>2001-02-30T00:00:00Z</date>"), false},
    {"date on 29 February 1900", written("<date>1900-02-29T12:00:00Z</date>"), false},
    {"date at 24:00", written("<date>2001-09-09T24:00:00Z</date>"), false},
    {"date with a leap second", written("<date>2001-09-09T23:59:60Z</date>"), false},
    {"date without a zone", written("<date>2001-09-09T01:46:40</date>"), false},
    {"date with an offset", written("<date>2001-09-09T01:46:40+01:00</date>"), false},
    {"date with a fraction", written("<date>2001-09-09T01:46:40.5Z</date>"), false},
    {"date with a space", written("<date>2001-09-09 01:46:40Z</date>"), false},
    {"empty date", written("<date/>"), false},
    {"data as written", written("<array><data>\n\tYWJj\n\tYWI=\n\t</data><data>YQ==</data><data>\r\nY W\tJj\r\n</data>"
                                "<data></data><data/><data>YR==</data><data>YQ= =</data></array>"),
     true},
    {"data without padding", written("<data>YQ</data>"), false},
    {"data padded in the middle", written("<data>YQ==YWJj</data>"), false},
    {"data with = inside a group", written("<data>YW=j</data>"), false},
    {"data with a stray character", written("<data>YWJj!</data>"), false},
    {"data in the URL alphabet", written("<data>YW-_</data>"), false},
    {"data with a reference", written("<data>&#89;WJj</data>"), false},
    {"data with a form feed", written("<data>YWJj\fYWJj</data>"), false},
    {"repeated key", written("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"), false},
    {"keyed-archive reference", written("<dict><key>CF$UID</key><integer>5</integer></dict>"), false},
    {"keyed-archive reference spelt with a reference", written("<dict><key>CF&#36;UID</key><integer>5</integer></dict>"), false},
    {"keys out of order", written("<dict><key>b</key><true/><key>a</key><false/><key>c</key><true/></dict>"), true},
    {"empty key", written("<dict><key></key><true/></dict>"), true},
    {"empty-element key", written("<dict><key/><true/></dict>"), false},
    {"key without a value", written("<dict><key>a</key></dict>"), false},
    {"value without a key", written("<dict><true/></dict>"), false},
    {"key outside a dictionary", written("<array><key>a</key></array>"), false},
    {"true with an end tag", written("<true></true>"), false},
    {"space in an empty element", written("<true />"), false},
    {"space in a start tag", written("<dict ><key>a</key><true/></dict >"), false},
    {"unknown element", written("<dict><key>a</key><foo/></dict>"), false},
    {"element in capitals", "<PLIST><true/></PLIST>", false},
    {"plist of another version", "<plist version=\"2.0\"><true/></plist>", false},
    {"plist with another attribute", "<plist foo=\"1\"><true/></plist>", false},
    {"empty plist", "<plist></plist>", false},
    {"plist as an empty element", "<plist/>", false},
    {"two values in the plist", "<plist><true/><true/></plist>", false},
    {"a value without plist", "<string>a</string>", false},
    {"text after the plist", "<plist><true/></plist>x", false},
    {"no end tag", "<plist><string>a</string>", false},
    {"string cut", "<plist><string>a", false},
    {"processing instruction", "<?pi x?><plist><true/></plist>", false},
    {"499 deep", "<plist>" + nested(499) + "</plist>", true},
    {"501 deep", "<plist>" + nested(501) + "</plist>", false},
    {"600 deep", "<plist>" + nested(600) + "</plist>", false},
    {"binary", QByteArray("bplist00"), false},
    {"empty", QByteArray(), false},
};

TEST(PropertyListReaders, TrickyInputsReadAsTheGeneralReaderReadsThem)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool taken = false;
        // EXPECT rather than ASSERT, so that one bad case does not hide the ones after it.
        EXPECT_TRUE(readersAgree(c.bytes, &taken));
        // Agreement alone would also hold if the one-pass reader took nothing, so the path is
        // pinned for each case. A change that widens or narrows what that reader takes has to
        // change the table too.
        EXPECT_EQ(taken, c.taken);
    }
}

// Text is scanned many bytes at a time: every width around those steps, with each kind of byte
// that ends, changes or refuses a plain run at every place in it, in strings and in keys.
TEST(PropertyListReaders, EveryByteOfTextAtEveryPlaceReadsAsTheGeneralReaderReadsIt)
{
    // The taken column holds for the insert at every position and in both strings and keys; an
    // insert whose answer depended on its place would not fit this table.
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool taken;
    } inserts[] = {
        {"entity", "&amp;", true},         {"reference", "&#233;", true},  {"two-byte UTF-8", "\xc3\xa9", true},
        {"three-byte UTF-8", "\xe2\x82\xac", true}, {"four-byte UTF-8", "\xf0\x9f\x98\x80", true},
        {"tab", "\t", true},              {"line feed", "\n", true},     {"DEL", "\x7f", true},
        {"space", " ", true},              {"greater-than", ">", false},   {"control", "\x01", false},
        {"carriage return", "\r", false}, {"cut UTF-8", "\xe2\x82", false}, {"lone ampersand", "&", false},
    };
    int checked = 0;
    for (const auto& insert : inserts) {
        // Widths from 0 to 40 cross the 8, 16 and 32 byte marks, with room on both sides of each.
        for (int width = 0; width <= 40; ++width) {
            // Position 0 puts the insert right after the start tag, and position width right
            // before the end tag. The cut UTF-8 sequence thus meets both a letter and a "<" as its
            // next byte.
            for (int at = 0; at <= width; ++at) {
                QByteArray text(width, 'a');
                text.insert(at, insert.bytes);
                for (const bool key : {false, true}) {
                    // The second string after the text shows whether the reader goes on from the
                    // right place once the text has ended. In the dictionary the same text is the
                    // key and the value, so both scans meet it in one input.
                    const QByteArray body = key ? "<dict><key>" + text + "</key><string>" + text + "</string></dict>"
                                                : "<array><string>" + text + "</string><string>b</string></array>";
                    SCOPED_TRACE(std::string(insert.name) + " at " + std::to_string(at) + " of " + std::to_string(width)
                                 + (key ? " in a key" : " in a string"));
                    bool taken = false;
                    // Stops at the first disagreement, since one fault in the scan would otherwise
                    // be reported thousands of times.
                    ASSERT_TRUE(readersAgree(written(body), &taken));
                    ASSERT_EQ(taken, insert.taken);
                    ++checked;
                }
            }
        }
    }
    // Guards against loops that quietly shrink. There are 861 pairs of width and position, which
    // with 14 inserts and two places each makes 24108 checks.
    EXPECT_GT(checked, 10000);
}

// Arrays of every length around the few items held back before the list is made, nested in
// each other, and empty ones between.
TEST(PropertyListReaders, ArraysOfEveryShortLengthReadAsTheGeneralReaderReadsThem)
{
    const QByteArray items[] = {"<integer>1</integer>", "<string>two</string>", "<array/>", "<dict><key>k</key><true/></dict>",
                                "<array></array>", "<real>0.5</real>", "<data>YQ==</data>", "<false/>", "<string/>"};
    // Length 0 gives an array holding only a line feed. Past 9 the items start again from the
    // first, so length 12 ends with the third item, an empty array.
    for (int length = 0; length <= 12; ++length) {
        QByteArray flat = "<array>";
        for (int i = 0; i < length; ++i)
            flat += "\n\t" + items[i % std::size(items)];
        flat += "\n</array>";
        // The same array appears as a direct child and one level deeper, so an inner array starts
        // while the outer one is still being collected. For length 5 the outer array has four
        // children: one flat, two repeats (5 % 3) and the wrapped one.
        const QByteArray nestedArrays = "<array>" + flat + flat.repeated(length % 3) + "<array>" + flat + "</array></array>";
        for (const QByteArray& body : {flat, nestedArrays}) {
            SCOPED_TRACE(body.constData());
            bool taken = false;
            ASSERT_TRUE(readersAgree(written(body), &taken));
            EXPECT_TRUE(taken);
            // The readers agreeing does not say how many items they found, so the count is checked
            // against the length built here.
            const std::optional<QVariant> read = PropertyList::Readers::commonXml(written(flat));
            ASSERT_TRUE(read);
            EXPECT_EQ(read->toList().size(), length);
        }
    }
}

// A small file of every kind, cut after every byte: each prefix gets the general reader's
// answer.
TEST(PropertyListReaders, AFileCutAtEveryByteReadsAsTheGeneralReaderReadsIt)
{
    // The long key and string make cuts fall inside runs of plain text, and the rest puts them
    // inside entities, multi-byte characters, tags, base64 data and a comment.
    const QByteArray file = written(
        "<dict>\n\t<key>a long key of more than sixteen bytes</key>\n\t<array>\n\t\t<string>Report 12 (draft) &amp; "
        "r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x98\x80 of more than thirty-two bytes</string>\n\t\t<integer>-12</integer>"
        "<real>0.5</real><true/><false/><date>2004-11-29T21:33:09Z</date>\n\t\t<data>\n\t\tAAECAwQF\n\t\t</data>"
        "<dict/><array/><string></string><string/>\n\t</array>\n\t<!-- a comment -->\n\t<key>b</key>"
        "<string>&#x1F600;&lt;</string>\n</dict>");
    // If the whole file were left to the general reader, agreement on its prefixes would say
    // little about the one-pass reader.
    ASSERT_TRUE(PropertyList::Readers::commonXml(file));
    // Size 0 is empty input and the last size is the whole file. The prefix one byte shorter lacks
    // only the final line feed, so a complete plist is among the cuts too.
    for (qsizetype size = 0; size <= file.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(readersAgree(file.left(size)));
    }
}

// Keys alike in length and at both ends, which share a place in the reader's cache of keys.
TEST(PropertyListReaders, KeysAlikeAtBothEndsStayApart)
{
    QByteArray body = "<array>";
    // The same keys come back in three dictionaries, so each is looked up again after its
    // neighbours have used the cache.
    for (int round = 0; round < 3; ++round) {
        body += "<dict>";
        // These keys are 21 characters long and differ only in the eleventh. The value is the
        // letter's own code, 113 for q, so a key mistaken for another shows up as a wrong number.
        for (char c = 'a'; c <= 'z'; ++c)
            body += "<key>ITEM_LONG_" + QByteArray(1, c) + "_NAME_TAIL</key><integer>" + QByteArray::number(c) + "</integer>";
        // The length of the value changes with the round: for "a" (97) it is 3 in the first
        // dictionary and 4 in the second. A value carried over along with a cached key would
        // therefore be noticed.
        for (char c = 'a'; c <= 'z'; ++c)
            body += "<key>" + QByteArray(1, c) + "</key><string>" + QByteArray(1 + (c + round) % 5, c) + "</string>";
        body += "</dict>";
    }
    body += "</array>";
    bool taken = false;
    ASSERT_TRUE(readersAgree(written(body), &taken));
    EXPECT_TRUE(taken);
    const QVariantMap first = PropertyList::Readers::commonXml(written(body))->toList().first().toMap();
    // 26 long keys and 26 single letters; a smaller map would mean that two keys had been merged.
    EXPECT_EQ(first.size(), 52);
    EXPECT_EQ(first.value(QStringLiteral("ITEM_LONG_q_NAME_TAIL")).toLongLong(), 'q');
}

// Random trees, as the writer writes them and then damaged at random.
class TreeMaker
{
public:
    // The trees and the damage draw from this one generator. Adding, removing or reordering a draw
    // anywhere changes every tree and edit after it, and with them the count of damaged copies
    // taken.
    explicit TreeMaker(quint64 seed) : m_random(seed) {}

    QVariant tree() { return node(0); }

    // Gives 0 to n - 1. n must not be zero, which callers ensure by checking for empty bytes
    // first.
    quint64 below(quint64 n) { return m_random() % n; }

private:
    QString text()
    {
        // Holds characters that need escaping in XML, control characters, both neighbours of the
        // surrogate range, noncharacters and the last code point, so that the writer has to escape
        // or replace some of them.
        static const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'&', U'<', U'>', U'"', U'\'', U';', U'#', U']',
                                        U'\t', U'\n', U'\r', U'\0', U'\x01', U'\x7f', U'\x85', U'\xe9', U'\x20ac',
                                        U'\xd7ff', U'\xe000', U'\xfdd0', U'\xfffd', U'\xfffe', U'\x1f600', U'\x10ffff'};
        QString out;
        // From 0 to 13 characters, so empty strings and, through node(), empty keys occur as well.
        const int length = int(below(14));
        for (int i = 0; i < length; ++i) {
            const char32_t c = pool[below(std::size(pool))];
            // A code point past U+FFFF becomes two QChars, so the lone surrogate inserted below
            // can also land between them and split the pair.
            out += QString::fromUcs4(&c, 1);
        }
        // A lone surrogate now and then, which the writer replaces.
        if (below(16) == 0)
            out.insert(int(below(quint64(out.size()) + 1)), QChar(char16_t(0xD800 + below(0x800))));
        return out;
    }

    QVariant leaf()
    {
        // Draws 6 to 8 fall to the default, so text makes up four leaves in nine.
        switch (below(9)) {
        case 0:
            return text();
        case 1: {
            // The edges lie on both sides of the 18-digit limit: 999999999999999999 is taken by
            // the one-pass reader, 1000000000000000000 is not.
            static const qint64 edges[] = {0, 1, -1, 999999999999999999LL, -999999999999999999LL,
                                           1000000000000000000LL, std::numeric_limits<qint64>::min(),
                                           std::numeric_limits<qint64>::max()};
            // The shift spreads the sizes: by 0 it keeps a full 64-bit number, by 63 it leaves
            // only 0 or -1. Without it nearly all random integers would have 18 or 19 digits.
            return below(2) ? qint64(m_random()) >> below(64) : edges[below(std::size(edges))];
        }
        case 2: {
            double number = 0;
            if (below(2)) {
                const quint64 bits = m_random();
                // Random bits reach every kind of double, including subnormal numbers, infinities
                // and NaNs, which scaling a random fraction would hardly produce. Copying the
                // bytes avoids reading the integer through a pointer of another type.
                std::memcpy(&number, &bits, sizeof number);
            } else {
                static const double edges[] = {0.0, -0.0, 0.1, 1e300, 5e-324, 2.2250738585072014e-308, 1.5,
                                               std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::quiet_NaN()};
                number = edges[below(std::size(edges))];
            }
            return number;
        }
        case 3:
            return bool(below(2));
        case 4: {
            // Whole seconds within the 32-bit range around 2001.
            const qint64 seconds = 978307200LL + qint64(below(4294967294ULL)) - 2147483647LL;
            // The offset from 2001 runs from -2147483647 to 2147483646, one second inside the
            // 32-bit limits at each end. Those are the earliest and latest dates the writer
            // accepts in PropertyListBoundsTest.cpp, and a step further would make toXml fail.
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
        case 5: {
            QByteArray bytes;
            // Lengths from 0 to 39 give every remainder by three, so the base64 text ends with no,
            // one or two padding signs.
            const int length = int(below(40));
            for (int i = 0; i < length; ++i)
                bytes += char(below(256));
            return bytes;
        }
        default:
            return text();
        }
    }

    QVariant node(int depth)
    {
        // Below depth 5 the kind is fixed to a leaf, which ends the recursion. Elsewhere two draws
        // in ten give a list, two a dictionary and six a leaf, so many trees are a single value at
        // the root.
        const quint64 kind = depth > 5 ? 9 : below(10);
        if (kind < 2) {
            QVariantList list;
            const int count = int(below(6));
            for (int i = 0; i < count; ++i)
                list.append(node(depth + 1));
            return list;
        }
        if (kind < 4) {
            QVariantMap map;
            const int count = int(below(6));
            // Two keys in three come from the eight names key0 to key7, so names recur across
            // dictionaries. Within one map a repeated name replaces the earlier value, which may
            // leave fewer entries than count but never a repeated key in the file.
            for (int i = 0; i < count; ++i)
                map.insert(below(3) ? QStringLiteral("key%1").arg(below(8)) : text(), node(depth + 1));
            return map;
        }
        return leaf();
    }

    std::mt19937_64 m_random;
};

// Whether the written form is one the one-pass reader takes: all but infinities, NaNs and
// integers of 19 digits.
bool common(const QVariant& tree)
{
    switch (tree.typeId()) {
    case QMetaType::QVariantMap: {
        // The copy is needed because toMap() returns by value: begin and end taken from two calls
        // would belong to different maps.
        const QVariantMap map = tree.toMap();
        // Iterating a QMap yields its values, so the keys are not examined. An empty map counts as
        // common.
        return std::all_of(map.begin(), map.end(), common);
    }
    case QMetaType::QVariantList: {
        const QVariantList list = tree.toList();
        return std::all_of(list.begin(), list.end(), common);
    }
    case QMetaType::Double:
        return std::isfinite(tree.toDouble());
    case QMetaType::LongLong:
        // Dividing first avoids taking the absolute value of the smallest qint64, which does not
        // fit. 999999999999999999 / 10 is just below the limit and counts as common;
        // 1000000000000000000 / 10 equals it and does not.
        return std::abs(tree.toLongLong() / 10) < 100000000000000000LL;
    default:
        // Strings, dates, booleans and data count as common whatever they hold, which requires the
        // writer to turn even control characters and lone surrogates into a form the one-pass
        // reader takes.
        return true;
    }
}

QByteArray damaged(QByteArray bytes, TreeMaker& random)
{
    // Whole tags, references, pieces of markup and odd byte sequences, which single random bytes
    // would seldom form. The NUL is built with a length because a literal would give an empty
    // array.
    static const QByteArray snippets[] = {"&amp;", "&#13;", "&#x0;", "&#x41;", "&", "<!-- c -->", "<!--", "-->", "<![CDATA[x]]>",
                                          "]]>", "\xef\xbf\xbe", "\xc3\xa9", "\xed\xa0\x80", "\xef\xbb\xbf", "\xe2\x82",
                                          "<true/>", "</dict>", "<dict>", "<array/>", "<key>k</key>", "<key>key1</key>",
                                          "<string>", "</string>", "<data/>", "<integer>1</integer>", "=", "-", "0", "e",
                                          "\r", QByteArray(1, '\0'), " ", "\n\t", ">", "<", "/", "\""};
    const int edits = 1 + int(random.below(3));
    // Earlier edits can leave nothing, and then below() would divide by zero.
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        // The position is always inside the bytes, so each edit has at least one byte to work on.
        // Both numbers are drawn for every edit, even where the length goes unused.
        const qsizetype at = qsizetype(random.below(quint64(bytes.size())));
        const qsizetype length = 1 + qsizetype(random.below(8));
        switch (random.below(6)) {
        case 0:
            // Half the time any byte, otherwise one of exactly 16 characters that matter to the
            // syntax; the literal's closing NUL is out of reach of below(16).
            bytes[at] = char(random.below(2) ? random.below(256) : quint64("<>&;#/\"=-! x0\r\n]"[random.below(16)]));
            break;
        case 1:
        case 2:
            bytes.insert(at, snippets[random.below(std::size(snippets))]);
            break;
        case 3:
            // A length reaching past the end removes only what is there.
            bytes.remove(at, length);
            break;
        case 4:
            // Doubles a short run in place, which can repeat a digit, a bracket or even a small
            // tag.
            bytes.insert(at, bytes.mid(at, length));
            break;
        default:
            // Cutting at position 0 leaves empty bytes, a case the readers must agree on too.
            bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

TEST(PropertyListReaders, WrittenTreesAndDamagedCopiesReadAsTheGeneralReaderReadsThem)
{
    // The fixed seed lets a failing tree be met again on the next run of the same build.
    TreeMaker maker(20261217);
    int damagedTaken = 0;
    for (int i = 0; i < 400; ++i) {
        const QVariant tree = maker.tree();
        const std::optional<QByteArray> xml = PropertyList::toXml(tree);
        ASSERT_TRUE(xml);
        bool taken = false;
        ASSERT_TRUE(readersAgree(*xml, &taken)) << xml->constData();
        // Checks the path in both directions: whatever the writer makes in its common form must be
        // taken, and a tree with an infinity, a NaN or a 19-digit integer must be left.
        EXPECT_EQ(taken, common(tree)) << xml->constData();
        for (int d = 0; d < 25; ++d) {
            const QByteArray bytes = damaged(*xml, maker);
            // Percent encoding keeps control characters and broken UTF-8 legible in the message,
            // while the characters listed stay as they are so that the markup can still be read.
            ASSERT_TRUE(readersAgree(bytes, &taken)) << bytes.toPercentEncoding(" <>/=\"\n\t").constData();
            // Adds one for each damaged copy taken. 400 trees with 25 copies each make 10000, so
            // the floor below asks for more than one in twenty.
            damagedTaken += taken;
        }
    }
    // Some damage leaves a list both readers take (a changed letter, a comment); those count most.
    EXPECT_GT(damagedTaken, 500);
}

// The files the suite ships and builds (constants, conversions, every bundle's Info.plist), a
// settings file, and a launcher item file of ten thousand items as the suite writes it.
TEST(PropertyListReaders, TheSuitesOwnFilesTakeTheFastPathAndReadTheSame)
{
    // Four levels above the test data folder; cleanPath folds the ".." parts away so that the
    // paths in messages stay short.
    const QString source = QDir::cleanPath(QStringLiteral(SUITE_TEST_DATA "/../../../.."));
    QStringList files;
    QStringList folders{source, QStringLiteral(SUITE_PRODUCTS_DIR)};
    while (!folders.isEmpty()) {
        // The CMakeCache.txt check applies to the two starting folders as well, so a products
        // folder that held that file itself would be skipped.
        const QDir folder(folders.takeFirst());
        // Build folders are searched only through the products folder.
        if (folder.exists(QStringLiteral("CMakeCache.txt")))
            continue;
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
            // Links to folders are not followed, so a link back up the tree cannot keep the search
            // going. A link to a .plist file is still read.
            if (entry.isDir() && !entry.isSymLink())
                folders.append(entry.filePath());
            else if (entry.isFile() && entry.fileName().endsWith(QLatin1String(".plist")))
                files.append(entry.filePath());
        }
    }
    // A wrong starting path would give an empty list, and the loop below would then pass without
    // reading anything.
    EXPECT_GE(files.size(), 10);
    for (const QString& path : files) {
        bool taken = false;
        EXPECT_TRUE(readersAgree(TestEnvironment::readFile(path), &taken)) << path.toStdString();
        EXPECT_TRUE(taken) << path.toStdString();
    }

    // A settings file as a program stores it.
    {
        TestEnvironment::freshHome();
        UserDefaults defaults(QStringLiteral("org.example.Readers"));
        defaults.setBool(QStringLiteral("Floating"), true);
        defaults.setInteger(QStringLiteral("Transparency"), 73);
        defaults.setFloat(QStringLiteral("OffR"), 0.76f);
        defaults.setObject(QStringLiteral("Recent"),
                           QVariantList{QStringLiteral("/a & b.kldock"), QDateTime::fromSecsSinceEpoch(1100000000, Qt::UTC)});
        // The bytes are read from the file, so the settings have to be written out first.
        ASSERT_TRUE(defaults.synchronize());
        bool taken = false;
        EXPECT_TRUE(readersAgree(TestEnvironment::readFile(defaults.path()), &taken));
        EXPECT_TRUE(taken);
    }

    // Ten thousand dictionaries of three keys and three values are 70000 values, far below the
    // limit of 2000000. The "&", "<" and ">" in the names and paths make the reader decode
    // entities in two strings of every item.
    QVariantList items;
    for (int i = 0; i < 10000; ++i)
        items.append(QVariantMap{{"ITEM_NAME", QStringLiteral("Item %1 & <more>.txt").arg(i)},
                                 {"ITEM_PATH", QStringLiteral("/home/someone/Documents/Item %1 & <more>.txt").arg(i)},
                                 {"ITEM_TYPE", i % 2 ? "Document" : "Application"}});
    const QString path = TestEnvironment::freshHome() + "/Items.plist";
    ASSERT_TRUE(PropertyList::write(items, path));
    const QByteArray bytes = TestEnvironment::readFile(path);
    bool taken = false;
    EXPECT_TRUE(readersAgree(bytes, &taken));
    EXPECT_TRUE(taken);
    const std::optional<QVariant> back = PropertyList::read(path);
    ASSERT_TRUE(back);
    // Compared with the list that was written, not just reader against reader, so that a mistake
    // shared by both readers or made by the writer would show.
    EXPECT_EQ(describe(*back), describe(items));
}

} // namespace
