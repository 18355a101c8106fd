/*
 * Checks that text survives being written to a property list, down to single UTF-16 code units.
 * generatedStrings supplies the input, expectedBack works out independently what each string must
 * become, and the strings are stored both as values and, in slices, as keys. The XML and binary
 * files are read with PropertyList and, where python3 is found, with Python's plistlib as a second
 * opinion. Both readers' results go into a ReadBack as hex, so they can be compared with the same
 * expectation. A last test checks PropertyList::storableText against fixed results.
 */
#include "PropertyList.h"

#include "BinaryPlist.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <optional>

namespace {

// What a string must read back as: the code units XML 1.0 cannot carry (C0 controls but tab, LF
// and CR; U+FFFE, U+FFFF; a surrogate without its partner) each stand as U+FFFD, the rest as is.
QString expectedBack(const QString& text)
{
    // One unit goes out for each unit that comes in, so the length never changes. D800 D800 DC00
    // becomes FFFD D800 DC00: the first unit has no partner, while the other two form a pair.
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bool ok = (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D) && c != 0xFFFE && c != 0xFFFF;
        // A high surrogate looks one unit ahead and a low one looks one unit back. The bounds are
        // tested first, so a surrogate at either end of the string counts as unpaired.
        if (c >= 0xD800 && c < 0xDC00)
            ok = i + 1 < text.size() && text.at(i + 1).unicode() >= 0xDC00 && text.at(i + 1).unicode() < 0xE000;
        else if (c >= 0xDC00 && c < 0xE000)
            ok = i > 0 && text.at(i - 1).unicode() >= 0xD800 && text.at(i - 1).unicode() < 0xDC00;
        result.append(ok ? QChar(c) : QChar(0xFFFD));
    }
    return result;
}

// Returns count consecutive code units starting at from. The cast back to char16_t is needed
// because the addition is done in int.
QString units(char16_t from, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(char16_t(from + i)));
    return text;
}

// The test's strings: every code unit of U+0000-U+FFFF in runs of 256, single troublesome
// units, whole surrogate pairs, pairs broken either way, empty and long strings.
QStringList generatedStrings()
{
    QStringList strings;
    // An int counter is needed, since a char16_t would wrap to 0 before reaching 0x10000. The runs
    // for DB00 and DC00 are separate strings, so no high surrogate here meets a low one and all of
    // them must be replaced.
    for (int start = 0; start < 0x10000; start += 256)
        strings << units(char16_t(start), 256);
    for (const char16_t c : {char16_t(0), char16_t(1), char16_t(8), char16_t(9), char16_t(10), char16_t(11),
                             char16_t(13), char16_t(0x1b), char16_t(0x1f), char16_t(0x7f), char16_t(0xD800),
                             char16_t(0xDFFF), char16_t(0xFFFE), char16_t(0xFFFF), char16_t(0xFFFD)})
        strings << QString(QChar(c)) << QStringLiteral("a") + QChar(c) + QStringLiteral("b");
    // U+10FFFF is stored as the pair DBFF DFFF and must stay whole, while DC00 followed by D800 is
    // a pair in the wrong order and loses both units.
    strings << QString() << QStringLiteral("\r\n\r") << QStringLiteral("  spaced  ") << QStringLiteral("<&>]]>\"'")
            << QString::fromUcs4(U"\U0001F600 \U00010000\U0010FFFF") << QString(QChar(0xDC00)) + QChar(0xD800)
            << QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00)
            << QStringLiteral("before www.kept-or-lost.org\x01\x02\x1b\x07 after");
    QString longText;
    for (int i = 0; i < 300000; ++i)
        longText.append(QChar(char16_t((i * 7919) & 0xFFFF)));
    strings << longText;
    return strings;
}

// Each unit gives four hex digits in the machine's byte order. On a little-endian machine "a"
// becomes 6100, which is what the Python script's utf-16-le yields.
QString hexOf(const QString& text)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex());
}

// The value and the names in the written tree, as UTF-16 (little-endian) hex so that nothing is
// lost on the way back: {"values": [...], "keys": [...]}.
struct ReadBack
{
    QStringList values;
    QStringList keys;
};

// Values keep the order of the list, whereas keys come in the sorted order of QVariantMap.
ReadBack readBackOurs(const QVariant& tree)
{
    ReadBack back;
    const QVariantMap root = tree.toMap();
    for (const QVariant& value : root.value("values").toList())
        back.values << hexOf(value.toString());
    for (const QString& key : root.value("keyed").toMap().keys())
        back.keys << hexOf(key);
    return back;
}

// Returns nullopt only when python3 isn't installed. The script prints nothing but hex inside
// JSON, so the console encoding can't alter the text, and surrogatepass lets it report a lone
// surrogate instead of raising an error.
std::optional<ReadBack> readBackWithPlistlib(const QString& path)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(python, {"-c",
                           "import json, plistlib, sys\n"
                           "h = lambda s: s.encode('utf-16-le', 'surrogatepass').hex()\n"
                           "with open(sys.argv[1], 'rb') as f:\n"
                           "    d = plistlib.load(f)\n"
                           "print(json.dumps({'values': [h(v) for v in d['values']],\n"
                           "                  'keys': [h(k) for k in d['keyed']]}))\n",
                   path});
    // EXPECT is used because ASSERT can't return from a function with a result. If the script
    // fails, its output parses to an empty object and the caller's size check stops the test.
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    ReadBack back;
    for (const QJsonValue& value : object.value("values").toArray())
        back.values << value.toString();
    for (const QJsonValue& key : object.value("keys").toArray())
        back.keys << key.toString();
    return back;
}

TEST(PropertyListText, EveryStringIsReadBackTheSameByOurReaderAndByPlistlib)
{
    const QStringList strings = generatedStrings();
    QVariantList values;
    QVariantMap keyed;
    ReadBack expected;
    for (const QString& text : strings) {
        // Values are expected one for one and in order, duplicates included. Keys are treated as a
        // set, since a dictionary holds each of them once.
        values << text;
        expected.values << hexOf(expectedBack(text));
        // Keys short enough that the runs stay apart after cleaning.
        for (qsizetype at = 0; at < qMin<qsizetype>(text.size(), 4096); at += 64) {
            // At most 64 slices are taken per string, from its first 4096 units; an empty string
            // adds none.
            const QString key = text.mid(at, 64);
            keyed.insert(key, qint64(at));
        }
    }
    QStringList expectedKeys;
    // Different keys can become equal once cleaned: U+0001 and U+0008 both turn into U+FFFD. Such
    // keys share one entry when read back, so the expected list drops duplicates.
    for (const QString& key : keyed.keys())
        expectedKeys << expectedBack(key);
    expectedKeys.removeDuplicates();
    std::sort(expectedKeys.begin(), expectedKeys.end());
    for (const QString& key : expectedKeys)
        expected.keys << hexOf(key);
    const QVariantMap tree{{"values", values}, {"keyed", keyed}};

    const QString folder = TestEnvironment::freshHome();
    const QString xmlPath = folder + "/text.plist";
    const QString binaryPath = folder + "/text.bplist";
    QString error;
    ASSERT_TRUE(PropertyList::write(tree, xmlPath, &error)) << error.toStdString();
    {
        // The inner block ends the QFile's life, which flushes and closes it before the file is
        // read below.
        QFile binary(binaryPath);
        ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
        binary.write(binaryPropertyList(tree));
    }

    // Brings the keys of either reader into the order of expectedKeys. Sorting has to happen on
    // the decoded text, because little-endian hex sorts differently: U+0100 is 0001 and would come
    // before U+0061, which is 6100.
    const auto sortedKeys = [](ReadBack back) {
        QStringList keys;
        for (const QString& hex : back.keys)
            keys << QString::fromUtf16(reinterpret_cast<const char16_t*>(QByteArray::fromHex(hex.toLatin1()).constData()),
                                       hex.size() / 4);
        std::sort(keys.begin(), keys.end());
        back.keys.clear();
        for (const QString& key : keys)
            back.keys << hexOf(key);
        return back;
    };
    for (const QString& path : {xmlPath, binaryPath}) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<QVariant> ours = PropertyList::read(path, &error);
        ASSERT_TRUE(ours) << error.toStdString();
        const ReadBack byUs = sortedKeys(readBackOurs(*ours));
        // The sizes must match before the loop, which indexes both lists with the same i.
        ASSERT_EQ(byUs.values.size(), expected.values.size());
        for (qsizetype i = 0; i < expected.values.size(); ++i)
            EXPECT_EQ(byUs.values.at(i), expected.values.at(i)) << "string " << i << " read by our reader";
        EXPECT_EQ(byUs.keys, expected.keys) << "keys read by our reader";

        const std::optional<ReadBack> python = readBackWithPlistlib(path);
        if (!python)
            GTEST_SKIP() << "python3 is missing: the file was not cross-checked";
        const ReadBack byPython = sortedKeys(*python);
        ASSERT_EQ(byPython.values.size(), expected.values.size());
        for (qsizetype i = 0; i < expected.values.size(); ++i)
            EXPECT_EQ(byPython.values.at(i), expected.values.at(i)) << "string " << i << " read by plistlib";
        EXPECT_EQ(byPython.keys, expected.keys) << "keys read by plistlib";
    }
}

// The results are written out by hand and don't come from expectedBack, so a mistake in that
// helper can't hide one in storableText. Two bad units in a row give two marks, not one.
TEST(PropertyListText, StorableTextKeepsWhatXmlCarriesAndMarksTheRest)
{
    struct Case
    {
        QString in;
        QString out;
    };
    const QChar mark(0xFFFD);
    const Case cases[] = {
        {QString(), QString()},
        {"plain \t\n\r text", "plain \t\n\r text"},
        {QString("a") + QChar(1) + QChar(0x1b) + "b", QString("a") + mark + mark + "b"},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF), QString(mark) + mark},
        {QString::fromUcs4(U"\U0001F600"), QString::fromUcs4(U"\U0001F600")},
        {QString(QChar(0xDC00)) + QChar(0xD800), QString(mark) + mark},
        {QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00), QString(mark) + QChar(0xD800) + QChar(0xDC00)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(PropertyList::storableText(c.in)), hexOf(c.out)) << hexOf(c.in).toStdString();
}

} // namespace
