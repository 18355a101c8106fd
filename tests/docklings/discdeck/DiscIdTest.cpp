/*
 * Checks two steps of a CDDB lookup: turning a disc's table of contents into its identifier,
 * duration and track offsets, and picking titles out of the text of a record. Tables are built
 * from track starts and a lead-out in sectors, sometimes altered descriptor by descriptor, and
 * then given to ComputeCDDBDiscInfo. No server, player or cache takes part, so the tests share no
 * state and can run in any order.
 */
#include "CDDBDiscInfo.h"
#include "CDDBRecord.h"

#include <gtest/gtest.h>

namespace {

// Starts and lead-out count sectors from 0, 75 to the second. The 150 sectors (2 s) ahead of the
// first track are not included here, so a start of 0 comes out as offset 150.
CDTableOfContents tocOf(const std::vector<int32_t>& starts, int32_t leadOut)
{
    return CDTableOfContents::fromTrackStarts(starts, leadOut);
}

TEST(DiscIdTest, IdentifierAndOffsetsOfFixtureDiscs)
{
    std::vector<int32_t> ninetyNine;
    for (int i = 0; i < 99; ++i)
        ninetyNine.push_back(i * 1000);
    CDTableOfContents dataLast = tocOf({0, 15000, 33000}, 40000);
    // Only the control field changes, so getting the same identifier and offsets as the unaltered
    // disc shows that data tracks are not left out.
    for (CDTOCDescriptor& d : dataLast.descriptors)
        if (d.point == 3)
            d.control = 4;

    struct Case
    {
        const char* what;
        CDTableOfContents toc;
        // Zero means the identifier is not compared, as for the 99 tracks.
        uint32_t id;
        uint32_t duration;
        std::vector<uint32_t> someOffsets; // the first ones
    };
    const Case cases[] = {
        // Track at 0:02:00 (digit sum 2), lead-out at 1:02 (62 s): 60 s long, one track.
        {"one track", tocOf({0}, 4500), 0x02003c01, 60, {150}},
        // Starts at 2 s, 202 s, 442 s: digit sums 2 + 4 + 10; lead-out at 535 s.
        {"three tracks", tocOf({0, 15000, 33000}, 40000), 0x10021503, 533, {150, 15150, 33150}},
        // A data track counts like any other.
        {"data track last", dataLast, 0x10021503, 533, {150, 15150, 33150}},
        // The lead-out one frame short of a second boundary rounds down.
        {"lead-out just before a second", tocOf({0, 15000, 33000}, 39974), 0x10021403, 532, {150}},
        {"lead-out on a second", tocOf({0, 15000, 33000}, 39975), 0x10021503, 533, {150}},
        // 99 tracks 1000 blocks apart; lead-out at 1322 s.
        {"99 tracks", tocOf(ninetyNine, 99000), 0, 1320, {150, 1150, 2150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const auto info = ComputeCDDBDiscInfo(c.toc, &error);
        ASSERT_TRUE(info) << error.toStdString();
        if (c.id)
            EXPECT_EQ(CDDBDiscKey(info->discId), CDDBDiscKey(c.id));
        EXPECT_EQ(info->duration, c.duration);
        // In 0x10021503 the low byte is 3 tracks, the middle 16 bits are 0x0215 = 533 s, and the
        // top byte is the digit sum 16.
        EXPECT_EQ(info->discId & 0xFF, info->numTracks);
        EXPECT_EQ((info->discId >> 8) & 0xFFFF, c.duration);
        for (size_t i = 0; i < c.someOffsets.size(); ++i)
            EXPECT_EQ(info->offsets[i], c.someOffsets[i]) << "track " << i;
    }
    const auto many = ComputeCDDBDiscInfo(tocOf(ninetyNine, 99000));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->numTracks, 99u);
    EXPECT_EQ(many->offsets[98], 98000u + 150u);
}

// A table can hold more track descriptors than 99 (one track listed twice); the first 100 count.
TEST(DiscIdTest, TheFirstHundredTracksOfALongerTableCount)
{
    std::vector<int32_t> ninetyNine;
    for (int i = 0; i < 99; ++i)
        ninetyNine.push_back(i * 100);
    CDTableOfContents hundred = tocOf(ninetyNine, 20000);
    // Copied before the push below, so it ends with 99 + 3 = 102 tracks against 100 in the other.
    // Equal identifiers then show that the last two were not counted.
    CDTableOfContents more = hundred;
    hundred.descriptors.push_back(hundred.descriptors.back());
    for (int extra = 0; extra < 3; ++extra)
        more.descriptors.push_back(more.descriptors.back());
    QString error;
    const auto first = ComputeCDDBDiscInfo(hundred, &error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_EQ(first->numTracks, 100u);
    EXPECT_EQ(first->discId & 0xFF, 100u);
    // Index 99 is the repeated entry, with the start of track 99: 9800 + 150 = 9950.
    EXPECT_EQ(first->offsets[99], 98u * 100u + 150u);
    const auto longer = ComputeCDDBDiscInfo(more, &error);
    ASSERT_TRUE(longer) << error.toStdString();
    EXPECT_EQ(longer->numTracks, 100u);
    EXPECT_EQ(CDDBDiscKey(longer->discId), CDDBDiscKey(first->discId));
}

TEST(DiscIdTest, TablesThatCannotGiveAnIdentifierAreRefused)
{
    CDTableOfContents noLeadOut = tocOf({0, 1000}, 5000);
    std::erase_if(noLeadOut.descriptors, [](const CDTOCDescriptor& d) { return d.point == 0xA2; });
    CDTableOfContents otherAdr = tocOf({0}, 5000);
    // With another adr the descriptor of point 1 no longer counts as a track, though the lead-out
    // is still there.
    for (CDTOCDescriptor& d : otherAdr.descriptors)
        if (d.point == 1)
            d.adr = 5;
    struct Case { const char* what; CDTableOfContents toc; };
    const Case cases[] = {
        {"no tracks", tocOf({}, 5000)},
        {"no lead-out", noLeadOut},
        {"lead-out before the first track", tocOf({9000}, 100)},
        {"only skip-interval descriptors", otherAdr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(ComputeCDDBDiscInfo(c.toc, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(DiscIdTest, RecordFieldsAreTheTextAfterTheirKey)
{
    QString record = QStringLiteral("# xmcd\r\nDISCID=10021503\r\nDTITLE=Artist / Album\r\nTTITLE0=Zero\r\nTTITLE1=One\r\n");
    // Both markers take the same number. Going up to 10 puts TTITLE10 beside TTITLE1, which is a
    // prefix of it.
    for (int i = 2; i <= 10; ++i)
        record += QStringLiteral("TTITLE%1=Track %1\r\n").arg(i);
    record += QStringLiteral(".\r\n");
    EXPECT_EQ(CDDBRecord::albumName(record), "Artist / Album");
    EXPECT_EQ(CDDBRecord::trackName(record, 0), "Zero");
    EXPECT_EQ(CDDBRecord::trackName(record, 1), "One");
    EXPECT_EQ(CDDBRecord::trackName(record, 10), "Track 10");
    // A missing key must give a null string, which is stricter than an empty one.
    EXPECT_TRUE(CDDBRecord::trackName(record, 11).isNull());
    EXPECT_TRUE(CDDBRecord::albumName(QStringLiteral("# xmcd\r\n.\r\n")).isNull());
    // The last line may lack its line end.
    EXPECT_EQ(CDDBRecord::trackName(QStringLiteral("TTITLE3=Last"), 3), "Last");
}

} // namespace
