/*
 * Checks the conversion from block addresses to disc time and the binary table of contents, which
 * is made from track starts, written by toBytes() and read back by parse(), with damaged lengths
 * refused.
 */
#include "CDTableOfContents.h"

#include <gtest/gtest.h>

namespace {

TEST(CDTableOfContentsTest, BlocksToDiscTime)
{
    struct Case { int32_t lba; CDMSF msf; };
    // Address 0 lies 150 blocks, or 2 seconds, into the disc, and 75 blocks make a second. So 4350
    // + 150 = 4500 blocks is exactly one minute, and -150 is time zero.
    const Case cases[] = {
        {-150, {0, 0, 0}},
        {0, {0, 2, 0}},
        {74, {0, 2, 74}},
        {75, {0, 3, 0}},
        {4350, {1, 0, 0}},
        {2352 * 0 + 75 * 61 - 150, {1, 1, 0}},
        {449849, {99, 59, 74}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lba);
        EXPECT_EQ(CDConvertLBAToMSF(c.lba), c.msf);
    }
}

TEST(CDTableOfContentsTest, ALengthThatDoesNotFitTheBytesIsRefused)
{
    const QByteArray whole = CDTableOfContents::fromTrackStarts({0, 1000}, 5000).toBytes();
    struct Case { const char* what; QByteArray bytes; bool ok; };
    // The first two bytes hold the length, high byte first. Adding 11 to the low one makes the
    // table claim more than it has.
    QByteArray pastEnd = whole;
    pastEnd[1] = char(uchar(pastEnd[1]) + 11);
    QByteArray tiny = whole.left(2);
    QByteArray zero = whole;
    zero[0] = zero[1] = 0;
    QByteArray trailing = whole + QByteArray(5, '\x7f'); // bytes past the length are not read
    const Case cases[] = {
        {"whole", whole, true},
        {"length past the data", pastEnd, false},
        {"cut short", whole.left(whole.size() - 1), false},
        {"header only", tiny, false},
        {"zero length", zero, false},
        {"trailing bytes", trailing, true},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const auto toc = CDTableOfContents::parse(c.bytes, &error);
        EXPECT_EQ(toc.has_value(), c.ok) << error.toStdString();
        if (!c.ok)
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CDTableOfContentsTest, ADriveTableReadsBackWithItsTimes)
{
    const CDTableOfContents made = CDTableOfContents::fromTrackStarts({0, 15000, 33000}, 40000);
    const auto read = CDTableOfContents::parse(made.toBytes());
    ASSERT_TRUE(read);
    // Three tracks plus the points 0xA0, 0xA1 and 0xA2.
    ASSERT_EQ(read->descriptors.size(), 6u);
    EXPECT_EQ(read->timeOfPoint(1), (CDMSF{0, 2, 0}));
    EXPECT_EQ(read->timeOfPoint(2), CDConvertLBAToMSF(15000));
    EXPECT_EQ(read->timeOfPoint(0xA2), CDConvertLBAToMSF(40000));
    // There is no track 4; a missing point answers with 0xFF in all three fields.
    EXPECT_EQ(read->timeOfPoint(4), (CDMSF{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(read->toBytes(), made.toBytes());
}

} // namespace
