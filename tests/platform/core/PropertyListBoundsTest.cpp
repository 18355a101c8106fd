#include "PropertyList.h"

#include "TestEnvironment.h"

#include <QDateTime>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

namespace {

constexpr qint64 kPlistEpoch = 978307200; // 2001-01-01 in seconds since 1970

// A root string whose XML form is exactly `bytes` long: the letters add one byte each.
QVariant xmlOfSize(qint64 bytes)
{
    const qint64 around = PropertyList::toXml(QString("x"))->size() - 1;
    return QString(qsizetype(bytes - around), QLatin1Char('x'));
}

// A list of one-key dictionaries, three values each (the dictionary, its key, its value), and
// `more` values after them.
QVariant dictionaries(qsizetype count, qsizetype more = 0)
{
    QVariantList list;
    list.reserve(count + more);
    const QVariant one = QVariantMap{{QStringLiteral("k"), true}};
    for (qsizetype i = 0; i < count; ++i)
        list.append(one);
    for (qsizetype i = 0; i < more; ++i)
        list.append(true);
    return list;
}

// Lists inside lists, the innermost `depth` levels below the root.
QVariant nested(int depth)
{
    QVariant value = QVariantList();
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

QVariant plistDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(kPlistEpoch + seconds, Qt::UTC);
}

struct BoundCase
{
    const char* name;
    std::function<QVariant()> make;
    qint64 bound;        // the reader's bound in bytes
    bool kept;           // written and read back, or refused
    const char* limit;   // what the refusal names
    qint64 exactSize;    // the size a kept file has, when it is at the byte bound
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class PropertyListBounds : public ::testing::TestWithParam<BoundCase> {};

constexpr qint64 kMax = PropertyList::kMaxBytes;

} // namespace

// The writer takes everything its reader takes, up to each of the reader's limits, and refuses the
// first step past one before anything is written, naming the limit.
TEST_P(PropertyListBounds, WhatTheReaderTakesIsWrittenAndTheRestRefused)
{
    const BoundCase& c = GetParam();
    const QString path = TestEnvironment::freshHome() + "/bounded.plist";
    ASSERT_TRUE(PropertyList::write(QVariantMap{{"Old", true}}, path));
    const QByteArray before = TestEnvironment::readFile(path);

    const QVariant value = c.make();
    QString error;
    const bool written = PropertyList::write(value, path, &error, c.bound);
    if (c.kept) {
        ASSERT_TRUE(written) << error.toStdString();
        if (c.exactSize) {
            EXPECT_EQ(QFileInfo(path).size(), c.exactSize);
        }
        const std::optional<QVariant> back = PropertyList::read(path, &error, c.bound);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_TRUE(*back == value);
        return;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(TestEnvironment::readFile(path), before);
    EXPECT_TRUE(error.contains(c.limit)) << error.toStdString();
    EXPECT_LT(error.size(), 200) << "a limit is named once, not at every level: " << error.left(200).toStdString();
    EXPECT_FALSE(PropertyList::toXml(value, nullptr, c.bound));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PropertyListBounds,
    ::testing::Values(
        BoundCase{"BytesAtTheBound", [] { return xmlOfSize(kMax); }, kMax, true, "", kMax},
        BoundCase{"BytesPastTheBound", [] { return xmlOfSize(kMax + 1); }, kMax, false, "more than the 64 MB", 0},
        BoundCase{"BytesAtAStoresOwnBound", [] { return xmlOfSize(1024); }, 1024, true, "", 1024},
        BoundCase{"BytesPastAStoresOwnBound", [] { return xmlOfSize(1025); }, 1024, false, "more than the 1 KB", 0},
        // The <plist> element and the list are two of the 2,000,000 values; keys count too.
        BoundCase{"ValuesAtTheBound", [] { return dictionaries(666666); }, kMax, true, "", 0},
        BoundCase{"ValuesPastTheBound", [] { return dictionaries(666666, 1); }, kMax, false, "2000000 values", 0},
        // With the <plist> element, 512 levels.
        BoundCase{"NestingAtTheBound", [] { return nested(510); }, kMax, true, "", 0},
        BoundCase{"NestingPastTheBound", [] { return nested(511); }, kMax, false, "512 deep", 0},
        BoundCase{"LatestDate", [] { return plistDate(std::numeric_limits<qint32>::max() - 1); }, kMax, true, "", 0},
        BoundCase{"DateAtTheEndOfTheRange", [] { return plistDate(std::numeric_limits<qint32>::max()); }, kMax, false,
                  "range", 0},
        BoundCase{"EarliestDate", [] { return plistDate(std::numeric_limits<qint32>::min() + 1); }, kMax, true, "", 0},
        BoundCase{"DateAtTheStartOfTheRange", [] { return plistDate(std::numeric_limits<qint32>::min()); }, kMax,
                  false, "range", 0}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });
