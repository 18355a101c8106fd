/*
 * Checks the archive format from both ends: values written by ArchiveWriter must read back through
 * ArchiveReader with type and content intact, and damaged, oversized, too deeply nested or
 * unpermitted input must be refused with a message. A small archivable class and an in-memory sink
 * stand at the centre. Objects travel by class name: the registry makes an empty instance, which
 * then reads its own fields, provided the caller allowed the class. Faults in a reader or writer
 * stick, so the tests run a whole sequence of calls and look at the outcome once at the end.
 */
#include "ArchiveFormat.h"
#include "ArchiveReader.h"
#include "ArchiveRegistry.h"
#include "ArchiveWriter.h"
#include "ArchivedSound.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// An archivable class of the tests' own, with a scalar of each kind and a nested object.
class Sample : public ArchiveObject
{
public:
    // This name is both the registry key and what the archive stores, so it must match the
    // "Sample" in the lists of allowed classes.
    static inline const QString kName = QStringLiteral("Sample");

    qint32 number = 0;
    bool flag = false;
    std::pair<float, float> size{0, 0};
    QString text;
    // May be null. It is then written as nil, which is also what ends the recursion through nested
    // samples.
    std::shared_ptr<Sample> child;

    QString archiveClassName() const override { return kName; }
    // The stream carries type codes but no field names, so this order is the format:
    // initWithArchiver() has to decode the same fields in the same sequence.
    void encodeWithArchiver(ArchiveWriter& writer) override
    {
        writer.encodeInt(number);
        writer.encodeBool(flag);
        writer.encodeFloatPair(size.first, size.second);
        writer.encodeString(text);
        writer.encodeObject(child);
    }
    // No result is checked between the fields. After a fault every further decode answers empty,
    // so the caller need only ask the reader once, afterwards.
    void initWithArchiver(ArchiveReader& reader) override
    {
        number = reader.decodeInt();
        flag = reader.decodeBool();
        size = reader.decodeFloatPair();
        text = reader.decodeString();
        child = reader.decodeObjectOf<Sample>();
    }
};

// Where a writer hands its archive piece by piece: kept in memory, and refusing on demand.
class MemorySink : public ArchiveWriter::Sink
{
public:
    bool append(const char* data, qsizetype size) override
    {
        // The piece is counted and stored even when it is then refused. Counting starts at 1, so
        // refusePiece = 3 lets two pieces through and turns down the third.
        ++pieces;
        bytes.append(data, size);
        return pieces != refusePiece;
    }
    bool overwrite(qint64 offset, const char* data, qsizetype size) override
    {
        // A fix may only replace bytes already handed over; it can never lengthen the archive. A
        // call outside that range is refused without being counted.
        if (offset < 0 || offset + size > bytes.size())
            return false;
        ++fixes;
        std::memcpy(bytes.data() + offset, data, size_t(size));
        return !refuseFixes;
    }
    QByteArray bytes;
    int pieces = 0;
    int fixes = 0;
    // Piece numbers are positive, so -1 matches none and the sink accepts everything.
    int refusePiece = -1;
    bool refuseFixes = false;
};

class ArchiveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The registry is shared by the whole process, so one registration before the suite's
        // first test is enough. The factory returns a blank object, whose fields are filled in by
        // initWithArchiver().
        ArchiveRegistry::registerObjectClass(Sample::kName, [] { return std::make_shared<Sample>(); });
    }

    // On failure the test is marked failed and empty bytes come back, which no reader accepts, so
    // the caller still has a defined value to go on with.
    static QByteArray archived(const QVariant& root)
    {
        QString error;
        const std::optional<QByteArray> bytes = ArchiveWriter::archive(root, &error);
        EXPECT_TRUE(bytes) << error.toStdString();
        return bytes.value_or(QByteArray());
    }

    // The default empty list suits the built-in values, which need no permission. Sounds and
    // registered classes must be named, or the read gives no value.
    static std::optional<QVariant> read(const QByteArray& bytes, const QStringList& allowed = {}, QString* error = nullptr)
    {
        return ArchiveReader::unarchive(bytes, allowed, error);
    }

    // sample(3, "root") has flag true and size {1.5, -1.25}. Halves and quarters are exact in a
    // float, so the tests can compare sizes with plain equality.
    static std::shared_ptr<Sample> sample(qint32 number, const QString& text)
    {
        auto s = std::make_shared<Sample>();
        s->number = number;
        s->flag = number % 2;
        s->size = {number * 0.5f, -1.25f};
        s->text = text;
        return s;
    }
};

TEST_F(ArchiveTest, BuiltInValuesRoundTripWithTheirTypes)
{
    struct Case
    {
        const char* name;
        QVariant value;
    };
    const Case cases[] = {
        {"nil", QVariant()},
        {"empty string", QString("")},
        {"text", QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xb5 \xef\xbb\xbfwith BOM inside")},
        {"string starting with a BOM", QString::fromUtf8("\xef\xbb\xbf" "first")},
        {"data", QByteArray("\0\1\2\xff", 4)},
        {"empty data", QByteArray("")},
        {"bool", true},
        {"int", qint32(-2147483647 - 1)},
        {"int64", qint64(1) << 62},
        {"float", 0.1f},
        {"double", 1.0 / 3.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"array", QVariantList{1, "two", QVariantList{3.0, QVariant()}, QVariantMap{}}},
        {"dictionary", QVariantMap{{"", 0}, {"b", QVariantMap{{"c", false}}}, {"a", QByteArray("x")}}},
        {"sound", QVariant::fromValue(ArchivedSound("Tink.aiff", QByteArray(300, 'a')))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Sound" is allowed for every case because the last one needs it; for the others the list
        // makes no difference.
        const std::optional<QVariant> back = read(archived(c.value), {"Sound"});
        ASSERT_TRUE(back);
        // The type is compared by itself because QVariant's equality converts between numbers: an
        // int that came back as a 64-bit integer would still compare equal.
        EXPECT_EQ(back->metaType(), c.value.metaType());
        EXPECT_EQ(*back, c.value);
    }
    // Nil and the empty string stay apart.
    EXPECT_TRUE(read(archived(QString()))->isNull());
    EXPECT_FALSE(read(archived(QString("")))->toString().isNull());
    // A string list reads back as an array of strings.
    EXPECT_EQ(read(archived(QStringList{"a", "b"}))->toList(), (QVariantList{"a", "b"}));
}

// Short texts are shared between the objects that hold the same text, and ASCII is copied
// without a converter: neither may change a text, whatever its length, characters or repeats.
// A document's Data blocks can be read without copying them: they then point into the archive's
// bytes; the plain read still gives copies that outlive those bytes.
TEST_F(ArchiveTest, DataBlocksCanReferToTheArchiveInsteadOfCopies)
{
    // A small block, a large one and a null one, so that the outcome cannot hang on a block's
    // size.
    const QVariantList blocks{QByteArray("small"), QByteArray(100000, 'x'), QByteArray()};
    QString error;
    const std::optional<QByteArray> bytes = ArchiveWriter::archive(QVariant(blocks), &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    // True when the whole block lies within the buffer of the archive, both its first byte and its
    // end.
    const auto inside = [&](const QByteArray& block) {
        return block.constData() >= bytes->constData() && block.constData() + block.size() <= bytes->constData() + bytes->size();
    };

    const std::optional<QVariant> referring = ArchiveReader::unarchiveReferringToData(*bytes, {}, &error);
    ASSERT_TRUE(referring) << error.toStdString();
    // Copying the list copies only handles. The blocks still point into the archive, so the
    // archive has to stay alive and unchanged for as long as they are used.
    const QVariantList read = referring->toList();
    ASSERT_EQ(read.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].toByteArray(), blocks[i].toByteArray());
        // An empty block has no bytes to point at, so its address says nothing and only its value
        // is compared.
        if (!blocks[i].toByteArray().isEmpty())
            EXPECT_TRUE(inside(read[i].toByteArray()));
    }

    const std::optional<QVariant> copied = ArchiveReader::unarchive(*bytes, {}, &error);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(inside(copied->toList().at(1).toByteArray()));
    EXPECT_EQ(copied->toList().at(1).toByteArray(), blocks[1].toByteArray());

    // A damaged archive fails the same way either way.
    const QByteArray cut = bytes->left(bytes->size() / 2);
    EXPECT_FALSE(ArchiveReader::unarchiveReferringToData(cut, {}, &error));
    EXPECT_FALSE(ArchiveReader::unarchive(cut, {}, &error));
}

TEST_F(ArchiveTest, TextsReadBackExactlyWhateverTheirLengthsAndRepeats)
{
    QVariantList texts;
    // Hundreds of short texts, each several times and in turn, so that they meet in the reader.
    for (int round = 0; round < 3; ++round) {
        // 7919 shares no factor with 1000, so the 300 numbers of a round are all different while
        // each round repeats the one before. For example, i = 1 gives "919" and i = 2 gives
        // "838x".
        for (int i = 0; i < 300; ++i)
            texts.append(QString::number(i * 7919 % 1000) + (i % 2 ? "" : "x"));
    }
    const QString accented = QString::fromUtf8("\xc3\xa9");
    // Lengths next to each other, with the accented letter first or last, set the character count
    // apart from the byte count: 23 letters and one accent are 24 characters but 25 bytes of
    // UTF-8. "Fil" plus the accent differs from "File" only in its last character.
    for (const QString& text : {QString(""), QString(24, 'a'), QString(25, 'a'), QString(23, 'a') + accented,
                                accented + QString(23, 'a'), QString("File"), QString("Fil") + accented,
                                QString::fromUtf8("\xf0\x9f\x8e\xb5"), QString(3 << 20, 'z') + accented}) {
        // Each text goes in twice in a row, so the second one meets a reader that has just seen
        // the same text.
        texts.append(text);
        texts.append(text);
    }
    const QByteArray bytes = archived(texts);
    const std::optional<QVariant> back = read(bytes);
    ASSERT_TRUE(back);
    const QVariantList list = back->toList();
    ASSERT_EQ(list.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Fatal checks end the test at the first difference instead of reporting hundreds of them.
        ASSERT_EQ(list.at(i).metaType().id(), QMetaType::QString) << i;
        ASSERT_EQ(list.at(i).toString(), texts.at(i).toString()) << i;
    }
    // The stored bytes are the texts' UTF-8.
    for (const QString& text : {accented + QString(23, 'a'), QString("Fil") + accented})
        EXPECT_TRUE(bytes.contains(text.toUtf8()));
}

// A list of objects reads back only when every element is an object of the class asked for.
TEST_F(ArchiveTest, ArraysOfObjectsHoldOnlyTheClassAskedFor)
{
    const auto stream = [](const QVariant& value) {
        ArchiveWriter writer;
        writer.encodeObject(value);
        return writer.data();
    };
    // The samples are wrapped as pointers to the base class, the form in which a QVariant carries
    // any archivable object.
    const QVariant two = QVariantList{QVariant::fromValue(ArchiveObjectPtr(sample(1, "a"))),
                                      QVariant::fromValue(ArchiveObjectPtr(sample(2, "b")))};
    {
        ArchiveReader reader(stream(two), {"Sample"});
        const QList<std::shared_ptr<Sample>> samples = reader.decodeArrayOf<Sample>();
        ASSERT_TRUE(reader.ok()) << reader.errorString().toStdString();
        ASSERT_EQ(samples.size(), 2);
        EXPECT_EQ(samples.at(1)->text, "b");
    }
    {
        // Nil in place of the array is a valid empty list, not a fault.
        ArchiveReader reader(stream(QVariant()), {"Sample"});
        EXPECT_TRUE(reader.decodeArrayOf<Sample>().isEmpty());
        EXPECT_TRUE(reader.ok());
    }
    struct Case
    {
        const char* name;
        QVariant value;
        const char* mentioned;
    };
    // The first two cases go wrong at an element, the last two at the outer value. The expected
    // text differs accordingly: a fault in the list speaks of the wrong class, while a wrong outer
    // value is named by the class that was found.
    const Case cases[] = {
        {"a text among the objects", QVariantList{QVariant::fromValue(ArchiveObjectPtr(sample(1, "a"))), "b"}, "wrong class"},
        {"nil among the objects", QVariantList{QVariant(), QVariant::fromValue(ArchiveObjectPtr(sample(1, "a")))}, "wrong class"},
        {"a text instead of the array", QString("list"), "String"},
        {"an object instead of the array", QVariant::fromValue(ArchiveObjectPtr(sample(1, "a"))), "Sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveReader reader(stream(c.value), {"Sample"});
        // Even with a good object ahead of the bad element, the result is empty and never a
        // partial list.
        EXPECT_TRUE(reader.decodeArrayOf<Sample>().isEmpty());
        EXPECT_FALSE(reader.ok());
        EXPECT_TRUE(reader.errorString().contains(c.mentioned)) << reader.errorString().toStdString();
    }
    // An object class the caller did not allow is not made, inside a list too.
    ArchiveReader reader(stream(two), {});
    EXPECT_TRUE(reader.decodeArrayOf<Sample>().isEmpty());
    EXPECT_TRUE(reader.errorString().contains("not allowed")) << reader.errorString().toStdString();
}

TEST_F(ArchiveTest, TheLayoutIsTypeCodedAndStable)
{
    const QByteArray bytes = archived(QVariantList{QString("Hi"), 7, QVariant()});
    // After the five header bytes each value starts with a type code preceded by its length, here
    // "\x01@", then a tag: 1 for an object, 0 for nil. An object goes on with the length and text
    // of its class name and then its content, with counts and numbers in four bytes, lowest first.
    // The lengths are passed explicitly because the literals contain zero bytes, and they are
    // split before "Array" because its A would otherwise be read as part of the hex escape.
    const QByteArray expected = QByteArray("SARC\x01", 5)
                                + QByteArray("\x01@\x01\x05" "Array\x03\x00\x00\x00", 13)
                                + QByteArray("\x01@\x01\x06" "String\x02\x00\x00\x00" "Hi", 16)
                                + QByteArray("\x01@\x01\x06" "Number\x01i\x07\x00\x00\x00", 16)
                                + QByteArray("\x01@\x00", 3);
    // Comparing hex text makes a failure readable, since the raw bytes hold zeros and control
    // characters.
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());

    // QVariantMap iterates by key, so the entries are written as a, m, z although they are listed
    // here in another order.
    const QVariantMap map{{"z", 1}, {"a", 2}, {"m", QVariantList{3}}};
    EXPECT_EQ(archived(map), archived(QVariantMap(map)));
}

TEST_F(ArchiveTest, ObjectsOfRegisteredClassesRoundTripWhenAllowed)
{
    auto root = sample(3, "root");
    // The child has a null text and no child of its own, so the checks below also cover nil inside
    // a nested object.
    root->child = sample(4, QString());
    const QByteArray bytes = archived(QVariant::fromValue(ArchiveObjectPtr(root)));

    QString error;
    const std::shared_ptr<Sample> back = ArchiveReader::unarchiveObjectOf<Sample>(bytes, {"Sample"}, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->number, 3);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->size, std::make_pair(1.5f, -1.25f));
    EXPECT_EQ(back->text, "root");
    ASSERT_TRUE(back->child);
    EXPECT_EQ(back->child->number, 4);
    EXPECT_TRUE(back->child->text.isNull());
    EXPECT_FALSE(back->child->child);

    // Not on the caller's list: nothing is made.
    EXPECT_FALSE(ArchiveReader::unarchiveObjectOf<Sample>(bytes, {}, &error));
    // The refusal names the class, so the caller can tell which one was missing from the list.
    EXPECT_TRUE(error.contains("Sample")) << error.toStdString();
    EXPECT_FALSE(read(archived(QVariant::fromValue(ArchivedSound("a", "b"))), {}, &error));
}

TEST_F(ArchiveTest, ReadersCheckEveryTypeCodeAndClass)
{
    struct Case
    {
        const char* name;
        QByteArray stream;
        // Part of the expected message. For a wrong type code it is the code the reader wanted,
        // such as "i" for an int; for a wrong class it is the class it found instead.
        const char* mentioned;
    };
    // Hands the writer over directly, so a case can put fields in an order that Sample itself
    // would never write.
    const auto bareStream = [](const std::function<void(ArchiveWriter&)>& write) {
        ArchiveWriter writer;
        write(writer);
        return writer.data();
    };
    // Each stream is read as a Sample's fields: int, BOOL, pair of floats, string, Sample.
    const Case cases[] = {
        {"a BOOL where the int goes", bareStream([](ArchiveWriter& w) { w.encodeBool(true); }), "\"i\""},
        {"an object where the int goes", bareStream([](ArchiveWriter& w) { w.encodeString("5"); }), "\"i\""},
        {"an int where the BOOL goes", bareStream([](ArchiveWriter& w) { w.encodeInt(1); w.encodeInt(1); }), "\"c\""},
        {"a BOOL of 2",
         bareStream([](ArchiveWriter& w) { w.encodeInt(1); }) + QByteArray("\x01" "c\x02", 3), "BOOL"},
        {"a number where the string goes",
         bareStream([](ArchiveWriter& w) {
             // The int, BOOL and pair are correct, so the reader gets as far as the string before
             // it meets the fault.
             w.encodeInt(1);
             w.encodeBool(false);
             w.encodeFloatPair(1, 2);
             w.encodeObject(QVariant(5));
         }),
         "Number"},
        {"a string where the object goes",
         bareStream([](ArchiveWriter& w) {
             // Everything up to the child is correct, which places the fault at the very last
             // field.
             w.encodeInt(1);
             w.encodeBool(false);
             w.encodeFloatPair(1, 2);
             w.encodeString("x");
             w.encodeString("not a Sample");
         }),
         "String"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveReader reader(c.stream, {"Sample"});
        Sample s;
        // The fields are read straight into a local object, without a class name in the stream, so
        // the stream's first item has to be the int.
        s.initWithArchiver(reader);
        EXPECT_FALSE(reader.ok());
        EXPECT_TRUE(reader.errorString().contains(c.mentioned)) << reader.errorString().toStdString();
        // After the first fault every decode answers empty at once.
        EXPECT_EQ(reader.decodeInt(), 0);
        EXPECT_FALSE(reader.decodeObject().isValid());
    }
}

// The typed decoders take their own class or nil, name any other class they meet, and stop at a
// cut anywhere in their value.
TEST_F(ArchiveTest, TypedDecodersTakeTheirClassOrNilAndNothingElse)
{
    const auto stream = [](const QVariant& value) {
        ArchiveWriter writer;
        writer.encodeObject(value);
        return writer.data();
    };
    // A null text is told from an empty one: it comes back as no value at all.
    const auto text = [](ArchiveReader& r) {
        const QString read = r.decodeString();
        return read.isNull() ? QVariant() : QVariant(read);
    };
    const struct
    {
        const char* name;
        QVariant value;
        // What the decoder returns for nil, and also for a value of another class. The two look
        // alike in the result, and only the reader's ok() tells them apart.
        QVariant nil;
        std::function<QVariant(ArchiveReader&)> decode;
    } cases[] = {
        {"string", QString("a text longer than the shared ones"), QVariant(), text},
        {"short string", QString("Web Link"), QVariant(), text},
        {"empty string", QString(""), QVariant(), text},
        {"dictionary", QVariantMap{{"a", 1}, {"b", QVariantList{"x"}}}, QVariantMap(),
         [](ArchiveReader& r) { return QVariant(r.decodeDictionary()); }},
        {"data", QByteArray("\0bytes\xff", 7), QByteArray(), [](ArchiveReader& r) { return QVariant(r.decodeData()); }},
        {"data in place", QByteArray("\0bytes\xff", 7), QByteArray(),
         [](ArchiveReader& r) { return QVariant(r.decodeDataView().toByteArray()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray whole = stream(c.value);
        ArchiveReader reader(whole, {});
        EXPECT_EQ(c.decode(reader), c.value);
        // Reaching the end as well shows that the decoder consumed exactly its own value and left
        // nothing for the next call to trip over.
        EXPECT_TRUE(reader.ok() && reader.atEnd()) << reader.errorString().toStdString();

        ArchiveReader nil(stream(QVariant()), {});
        EXPECT_EQ(c.decode(nil), c.nil);
        EXPECT_TRUE(nil.ok() && nil.atEnd()) << nil.errorString().toStdString();

        // An array is the wrong class for every decoder in the table, so one stream serves them
        // all.
        ArchiveReader other(stream(QVariantList{7}), {});
        EXPECT_EQ(c.decode(other), c.nil);
        EXPECT_TRUE(other.errorString().contains("Array")) << other.errorString().toStdString();

        // The cuts start at five bytes, where the header is complete but nothing of the value is
        // there, and go up to one byte short of the whole.
        for (qsizetype length = 5; length < whole.size(); ++length) {
            ArchiveReader cut(whole.left(length), {});
            const QVariant part = c.decode(cut);
            ASSERT_FALSE(cut.ok()) << length;
            // A cut value must not pass for the full one, even when all that is missing is its
            // last byte.
            EXPECT_NE(part, c.value) << length;
        }
    }
}

TEST_F(ArchiveTest, EveryTruncationOfAnArchiveFailsCleanly)
{
    // The archive mixes nested objects, a dictionary, a data block and a double, so the cuts fall
    // inside many different kinds of item.
    auto root = sample(1, "abc");
    root->child = sample(2, "defg");
    const QByteArray whole = archived(QVariantList{QVariant::fromValue(ArchiveObjectPtr(root)),
                                                   QVariantMap{{"k", QByteArray(20, 'x')}}, 2.5});
    ASSERT_TRUE(read(whole, {"Sample"}));
    // Starts at length 0, so empty input is refused with a message too.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        QString error;
        ASSERT_FALSE(read(whole.left(length), {"Sample"}, &error)) << length;
        ASSERT_FALSE(error.isEmpty());
    }
    QString error;
    // Too much is refused as well as too little: a single byte after the root value is an error.
    EXPECT_FALSE(read(whole + QByteArray(1, '\0'), {"Sample"}, &error));
    EXPECT_TRUE(error.contains("goes on")) << error.toStdString();
}

TEST_F(ArchiveTest, DamagedHeadersCountsAndTextsAreRefused)
{
    const QByteArray header("SARC\x01", 5);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Text that the message must contain, so a case cannot pass by being refused for some
        // other reason.
        const char* reason;
    };
    // Every case spoils one thing and keeps what comes before it valid. Claimed sizes are held
    // against the bytes really there: a count of 5 with a single three-byte nil behind it fails,
    // and so does a length of 1073741824, although that is the largest length allowed. In the
    // UTF-8 case 0xC3 opens a two-byte character that 0x28 cannot continue. Dictionary keys must
    // ascend, so "b" before "a" is refused.
    const Case cases[] = {
        {"wrong magic", QByteArray("SARX\x01\x01@\x00", 8), "not an archive"},
        {"other version", QByteArray("SARC\x02\x01@\x00", 8), "version 2"},
        {"empty type code", header + QByteArray("\x00", 1), "length 0"},
        {"overlong type code", header + QByteArray(1, '\x40') + QByteArray(64, '@'), "length 64"},
        {"unknown object tag", header + QByteArray("\x01@\x07", 3), "tag 7"},
        {"empty class name", header + QByteArray("\x01@\x01\x00", 4), "class name"},
        {"class name with a slash", header + QByteArray("\x01@\x01\x03" "a/b", 7), "class name"},
        {"unknown class", header + QByteArray("\x01@\x01\x05" "Ghost", 9), "Ghost"},
        {"huge array count", header + QByteArray("\x01@\x01\x05" "Array\xff\xff\xff\x7f", 13), "count of 2147483647"},
        {"array count beyond the data", header + QByteArray("\x01@\x01\x05" "Array\x05\x00\x00\x00\x01@\x00", 16), "count of 5"},
        {"huge string length", header + QByteArray("\x01@\x01\x06" "String\xff\xff\xff\xff", 14), "length of 4294967295"},
        {"data length just past 64 MB with few bytes behind",
         header + QByteArray("\x01@\x01\x04" "Data\x01\x00\x00\x04" "abc", 15), "length of 67108865"},
        {"data length at the largest value with few bytes behind",
         header + QByteArray("\x01@\x01\x04" "Data\x00\x00\x00\x40" "abc", 15), "length of 1073741824"},
        {"invalid UTF-8", header + QByteArray("\x01@\x01\x06" "String\x02\x00\x00\x00\xc3\x28", 16), "UTF-8"},
        {"Number holding a string code", header + QByteArray("\x01@\x01\x06" "Number\x01@\x00", 13), "Number"},
        {"dictionary with a nil key",
         header + QByteArray("\x01@\x01\x0a" "Dictionary\x01\x00\x00\x00\x01@\x00\x01@\x00", 24),
         "key is not a String"},
        {"dictionary keys out of order",
         header + QByteArray("\x01@\x01\x0a" "Dictionary\x02\x00\x00\x00", 18)
             + QByteArray("\x01@\x01\x06" "String\x01\x00\x00\x00" "b\x01@\x00", 18)
             + QByteArray("\x01@\x01\x06" "String\x01\x00\x00\x00" "a\x01@\x00", 18),
         "out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(read(c.bytes, {"Sample"}, &error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
}

TEST_F(ArchiveTest, NestingIsBoundedOnBothSides)
{
    QVariant deep = QVariantList{};
    // The innermost empty list counts as a level, so 63 wrappings make 64, the deepest nesting
    // accepted. One more wrapping below makes 65 and is refused.
    for (int i = 0; i < 63; ++i)
        deep = QVariantList{deep};
    const QByteArray fits = archived(deep);
    ASSERT_TRUE(read(fits));

    QVariant tooDeep = QVariantList{deep};
    QString error;
    EXPECT_FALSE(ArchiveWriter::archive(tooDeep, &error));
    EXPECT_TRUE(error.contains("nested")) << error.toStdString();

    // A hand-made stream one level deeper than the writer allows.
    const QByteArray level("\x01@\x01\x05" "Array\x01\x00\x00\x00", 13);
    QByteArray stream("SARC\x01", 5);
    // Each piece opens an array of one element, and the nil added afterwards fills the innermost.
    // That gives 65 well-formed levels, so the depth alone is the reason for refusal.
    for (int i = 0; i < 65; ++i)
        stream += level;
    stream += QByteArray("\x01@\x00", 3);
    EXPECT_FALSE(read(stream, {}, &error));
    EXPECT_TRUE(error.contains("nested")) << error.toStdString();
}

// Archives kept as data inside an archive (a document's blocks) are built in place: the bytes are
// those of the blocks archived apart and then written as data, and each block is bounded on its
// own, as its reader bounds it.
TEST_F(ArchiveTest, ArchivesBuiltInPlaceAsDataAreTheBytesOfArchivesWrittenApart)
{
    auto root = sample(5, QStringLiteral("r\u00f6ot"));
    root->child = sample(6, QStringLiteral("child"));
    // Already 64 levels deep by itself. Inside the outer array it would be one too many if levels
    // were counted across blocks, so it passes only because each block starts its own count.
    QVariant deep = QVariantList{};
    for (int i = 0; i < 63; ++i)
        deep = QVariantList{deep};
    const QVariantList blocks{QStringList{"one", "two"}, QVariant(), deep};

    ArchiveWriter writer;
    writer.reserve(1 << 20);
    // The count is written up front and has to match what follows: three blocks from the list and
    // then the root object.
    ASSERT_TRUE(writer.beginArray(4));
    for (const QVariant& block : blocks)
        writer.encodeArchiveData(block);
    writer.encodeArchiveData(ArchiveObjectPtr(root));
    writer.endArray();
    QString error;
    const std::optional<QByteArray> inPlace = writer.take(&error);
    ASSERT_TRUE(inPlace) << error.toStdString();

    // The comparison archive is made in two steps: each value is archived alone, and the resulting
    // byte arrays are then written as the elements of an ordinary list.
    QVariantList apart;
    for (const QVariant& block : blocks)
        apart.append(archived(block));
    apart.append(archived(QVariant::fromValue(ArchiveObjectPtr(root))));
    EXPECT_EQ(inPlace->toHex().toStdString(), archived(apart).toHex().toStdString());
    // No class needs to be allowed here, since the outer archive holds nothing but data. The
    // Sample is decoded only when its own block is opened, and that call names it.
    const std::optional<QVariant> back = read(*inPlace);
    ASSERT_TRUE(back);
    const std::shared_ptr<Sample> rootBack =
        ArchiveReader::unarchiveObjectOf<Sample>(back->toList().at(3).toByteArray(), {"Sample"}, &error);
    ASSERT_TRUE(rootBack) << error.toStdString();
    EXPECT_EQ(rootBack->text, root->text);
    ASSERT_TRUE(rootBack->child);
    EXPECT_EQ(rootBack->child->text, QStringLiteral("child"));

    // A block the writer cannot write fails the whole archive, as it would apart.
    ArchiveWriter failing;
    ASSERT_TRUE(failing.beginArray(2));
    failing.encodeArchiveData(QVariant(QStringList{"fine"}));
    // At least 65 levels, one past the limit for a block. The block before it is fine and the
    // calls simply go on; the failure shows when the archive is taken.
    failing.encodeArchiveData(QVariantList{QVariantList{deep}});
    failing.endArray();
    EXPECT_FALSE(failing.take(&error));
    EXPECT_TRUE(error.contains("nested")) << error.toStdString();
}

// An archive handed to a sink piece by piece, with the lengths of blocks built in place fixed
// afterwards, is byte for byte the archive written whole, whatever the size of the pieces; a sink
// that refuses a piece or a fix fails the writer.
TEST_F(ArchiveTest, AnArchiveHandedOverInPiecesIsTheArchiveWrittenWhole)
{
    QList<std::shared_ptr<Sample>> samples;
    for (int i = 0; i < 50; ++i) {
        // The repeat count runs from 0 to 6, so the texts vary in length and every seventh one is
        // empty: sample 9 holds "sample 9 " twice, sample 14 holds nothing.
        auto s = sample(i, QString("sample %1 ").arg(i).repeated(i % 7));
        s->child = sample(-i, "child");
        samples.append(s);
    }
    // Returns nothing because the fatal check inside is only allowed in a void function. The same
    // calls serve every writer, so differences can only come from how the bytes are handed over.
    const auto write = [&](ArchiveWriter& writer) {
        ASSERT_TRUE(writer.beginArray(3));
        writer.encodeArchiveData(QVariant(QStringList{"a", "b"}));
        // A plain list of objects sits between two blocks built in place, so bytes follow the
        // first block whose length had to be filled in.
        writer.encodeArrayOf(samples);
        writer.encodeArchiveData(QVariant::fromValue(ArchiveObjectPtr(samples[9])));
        writer.endArray();
    };
    ArchiveWriter whole;
    write(whole);
    const std::optional<QByteArray> expected = whole.take();
    ASSERT_TRUE(expected);

    // One byte hands data over at the earliest chance, 100 lets pieces end in the middle of items,
    // and 1 MB is more than this whole archive.
    for (const qsizetype pieceSize : {qsizetype(1), qsizetype(100), qsizetype(1) << 20}) {
        SCOPED_TRACE(pieceSize);
        MemorySink sink;
        ArchiveWriter writer;
        writer.setSink(&sink, pieceSize);
        write(writer);
        QString error;
        // With a sink the archive is ended by finish() instead of take(). It hands over whatever
        // is still held back, without which the largest piece size would leave the sink
        // incomplete.
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        EXPECT_EQ(sink.bytes.toHex().toStdString(), expected->toHex().toStdString());
        // The size covers the bytes already given to the sink, not just those still in the writer.
        EXPECT_EQ(writer.size(), expected->size());
        if (pieceSize == 1)
            EXPECT_GT(sink.pieces, 50);
    }

    for (const bool refuseFix : {false, true}) {
        MemorySink sink;
        // Either the third piece is refused or every piece is taken and the first fix fails, so
        // the two faults are tested apart.
        sink.refusePiece = refuseFix ? -1 : 3;
        sink.refuseFixes = refuseFix;
        ArchiveWriter writer;
        writer.setSink(&sink, 1);
        write(writer);
        // The write calls carry on after the refusal without stopping the test; the fault is kept
        // and reported here. The counts below show that the sink is not called again once it has
        // refused.
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(writer.ok());
        if (refuseFix)
            EXPECT_EQ(sink.fixes, 1);
        else
            EXPECT_EQ(sink.pieces, 3);
    }
}

// A dock of a million items is one block of about 460 MB; the largest value is 1 GB. Only some of
// its pages are ever touched here, so the gigabyte costs little memory.
TEST_F(ArchiveTest, TheLargestValueRoundTripsAndOneByteMoreIsRefusedOnBothSides)
{
    constexpr qsizetype largest = ArchiveFormat::kMaxLength;
    // Steps of 64 MB through 1 GB touch 16 places, marked 'a' to 'p'. The last byte is marked
    // separately, because no step lands on it.
    constexpr qsizetype step = qsizetype(64) << 20;
    ArchiveWriter writer;
    // Returns the place inside the archive where the caller writes the bytes, or null when the
    // length is refused. It has to be filled before the archive is taken.
    char* at = writer.encodeDataInPlace(largest);
    ASSERT_NE(at, nullptr) << writer.errorString().toStdString();
    for (qsizetype i = 0; i < largest; i += step)
        at[i] = char('a' + i / step);
    at[largest - 1] = 'z';
    QString error;
    const std::optional<QByteArray> bytes = writer.take(&error);
    ASSERT_TRUE(bytes) << error.toStdString();
    // Reading by reference avoids a second gigabyte; the value stays valid only while the
    // archive's bytes exist.
    const std::optional<QVariant> back = ArchiveReader::unarchiveReferringToData(*bytes, {}, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->metaType().id(), QMetaType::QByteArray);
    const QByteArray value = back->toByteArray();
    ASSERT_EQ(value.size(), largest);
    for (qsizetype i = 0; i < largest; i += step)
        ASSERT_EQ(value.at(i), char('a' + i / step)) << i;
    EXPECT_EQ(value.at(largest - 1), 'z');

    ArchiveWriter over;
    EXPECT_EQ(over.encodeDataInPlace(largest + 1), nullptr);
    EXPECT_TRUE(over.errorString().contains("larger than an archive may hold")) << over.errorString().toStdString();
    // The bytes are left uninitialized because the length alone decides the refusal.
    EXPECT_FALSE(ArchiveWriter::archive(QByteArray(largest + 1, Qt::Uninitialized), &error));
    EXPECT_TRUE(error.contains("larger than an archive may hold")) << error.toStdString();

    // A length one past the largest is refused even with every byte it claims behind it.
    QByteArray claimed(17 + largest + 1, Qt::Uninitialized);
    // Header, type code, tag and class name take 5 + 2 + 1 + 5 = 13 bytes. The four-byte length
    // follows at offset 13 and the data would begin at 17.
    std::memcpy(claimed.data(), "SARC\x01\x01@\x01\x04" "Data", 13);
    qToLittleEndian(quint32(largest + 1), claimed.data() + 13);
    EXPECT_FALSE(ArchiveReader::unarchiveReferringToData(claimed, {}, &error));
    EXPECT_TRUE(error.contains("length of 1073741825")) << error.toStdString();
}

// A block built in place that grows past 64 MB goes to the sink in pieces, its length fixed
// afterwards, and reads back whole: what a dock of a million items is.
TEST_F(ArchiveTest, ABlockOfMoreThan64MBIsHandedOverInPiecesAndReadsBack)
{
    // 4 MB of text, held once and shared by all the samples. Seventeen of them come to 68 MB in
    // the archive, just over the 64 MB the block has to exceed.
    const QString text(4 << 20, QChar(u'x'));
    QVariantList samples;
    for (int i = 0; i < 17; ++i)
        samples.append(QVariant::fromValue(ArchiveObjectPtr(sample(i, text))));
    MemorySink sink;
    ArchiveWriter writer;
    // Pieces of 2 MB are smaller than a single text, so no sample can wait in the writer for the
    // next one.
    writer.setSink(&sink, 2 << 20);
    ASSERT_TRUE(writer.beginArray(2));
    writer.encodeArchiveData(QVariant(QStringList{"a"}));
    writer.encodeArchiveData(samples);
    writer.endArray();
    QString error;
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    // The first block is tiny and still in the writer when its length becomes known, so it is
    // corrected there. Only the large block has partly left by then and needs the sink to
    // overwrite its length.
    EXPECT_EQ(sink.fixes, 1);
    EXPECT_GE(sink.pieces, 16); // one per sample at least: the block went out before its length was known

    const std::optional<QVariant> back = ArchiveReader::unarchiveReferringToData(sink.bytes, {}, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const QByteArray block = back->toList().value(1).toByteArray();
    EXPECT_GT(block.size(), qsizetype(64) << 20);
    // The block still points into the sink's bytes, which must not change meanwhile. It is an
    // archive of its own, so the allowed class is given here and not for the outer read.
    const std::optional<QVariant> inner = ArchiveReader::unarchive(block, {"Sample"}, &error);
    ASSERT_TRUE(inner) << error.toStdString();
    const QVariantList list = inner->toList();
    ASSERT_EQ(list.size(), 17);
    for (int i = 0; i < 17; ++i) {
        const auto s = std::dynamic_pointer_cast<Sample>(list[i].value<ArchiveObjectPtr>());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->number, i);
        // Compared as a plain condition, because a failed equality check would print both texts of
        // 4 MB.
        EXPECT_TRUE(s->text == text);
    }
}

TEST_F(ArchiveTest, TheWriterRefusesWhatItCannotWrite)
{
    QString error;
    // One element that cannot be written fails the whole list, even though the one before it is
    // fine, and the message names its type.
    EXPECT_FALSE(ArchiveWriter::archive(QVariantList{1, QPoint(1, 2)}, &error));
    EXPECT_TRUE(error.contains("QPoint")) << error.toStdString();
    // The largest unsigned 64-bit value is beyond the range of qint64, so it could not be stored
    // as one without changing.
    EXPECT_FALSE(ArchiveWriter::archive(QVariant(std::numeric_limits<quint64>::max()), &error));
}

TEST(ArchivedSoundTest, NamedSoundsComeFromTheUsersSoundsFolderAndNamesStayNames)
{
    // named() receives only a file name and finds the folder through HOME, so the test puts its
    // sound there.
    const QString home = qEnvironmentVariable("HOME");
    QDir().mkpath(home + "/Library/Sounds");
    QFile file(home + "/Library/Sounds/Pop.aiff");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("FORMpop");
    // Closing flushes the buffered bytes, so the lookup that follows reads the complete file.
    file.close();
    EXPECT_EQ(ArchivedSound::named("Pop.aiff"), ArchivedSound("Pop.aiff", "FORMpop"));
    EXPECT_TRUE(ArchivedSound::named("Missing.aiff").isNull());
    // This path and the absolute one below both lead to the file just written. A null sound
    // therefore means that the name was refused for its path, not that the file was missing.
    EXPECT_TRUE(ArchivedSound::named("../Sounds/Pop.aiff").isNull());
    EXPECT_TRUE(ArchivedSound::named(home + "/Library/Sounds/Pop.aiff").isNull());
}

} // namespace
