/*
 * Feeds NetStatSampler made-up interface tables, first as text through parse, then as a
 * proc/net/dev file below a temporary root. The second test rewrites that file before each call to
 * sample, so the expected values are differences from the previous reading.
 */
#include "MonitorTestSupport.h"
#include "NetStatSampler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The wlan0 row is fixed and has no space after its colon, so splitting at blanks alone would
// misread it.
QByteArray netDev(quint64 ethIn, quint64 ethOut, quint64 loIn = 5000)
{
    return "Inter-|   Receive                                                |  Transmit\n"
           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
           "    lo: " + QByteArray::number(loIn) + " 50 0 0 0 0 0 0 " + QByteArray::number(loIn) + " 50 0 0 0 0 0 0\n"
           "  eth0: " + QByteArray::number(ethIn) + " 100 2 0 0 0 0 0 " + QByteArray::number(ethOut) + " 80 1 0 0 3 0 0\n"
           " wlan0:1000 10 0 0 0 0 0 0 500 5 0 0 0 0 0 0\n";
}

TEST(NetStatSamplerTest, SumsInterfacesButTheLoopbackIn64Bits)
{
    // 2^40 does not fit in 32 bits. The expected sums are eth0 plus wlan0, for example 7000 + 500
    // = 7500 bytes out, with lo's 5000 left out.
    const quint64 big = quint64(1) << 40;
    const auto totals = NetStatSampler::parse(netDev(big, 7000));
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->inBytes, big + 1000);
    EXPECT_EQ(totals->inPackets, 110u);
    EXPECT_EQ(totals->inErrors, 2u);
    EXPECT_EQ(totals->outBytes, 7500u);
    EXPECT_EQ(totals->outPackets, 85u);
    EXPECT_EQ(totals->outErrors, 1u);
    EXPECT_EQ(totals->outColls, 3u);

    EXPECT_FALSE(NetStatSampler::parse("no interfaces here\n"));
    EXPECT_FALSE(NetStatSampler::parse("eth0: 1 2 3\n"));
}

TEST(NetStatSamplerTest, HandsOnTheChangeOfEachPeriodAndZeroForCountersThatWentBack)
{
    QTemporaryDir root;
    const quint64 base = quint64(5) << 32;
    MonitorTest::writeFile(root.path(), "proc/net/dev", netDev(base, 100));
    NetStatSampler sampler(root.path());
    const QVariantMap* dictionary = &sampler.netStat();
    EXPECT_EQ(sampler.netStat().value("in_bytes").toLongLong(), 0);

    // The loopback grows by 4000 here too, so a change of exactly 123456 shows that it is not
    // counted; the packet counts stay the same and give 0.
    MonitorTest::writeFile(root.path(), "proc/net/dev", netDev(base + 123456, 150, 9000));
    sampler.sample();
    EXPECT_EQ(&sampler.netStat(), dictionary); // the module keeps this dictionary
    EXPECT_EQ(dictionary->value("in_bytes").toLongLong(), 123456);
    EXPECT_EQ(dictionary->value("out_bytes").toLongLong(), 50);
    EXPECT_EQ(dictionary->value("in_packets").toLongLong(), 0);

    // An interface reset: the counters went back.
    MonitorTest::writeFile(root.path(), "proc/net/dev", netDev(10, 10));
    sampler.sample();
    EXPECT_EQ(dictionary->value("in_bytes").toLongLong(), 0);
    EXPECT_EQ(dictionary->value("out_bytes").toLongLong(), 0);
}

} // namespace
