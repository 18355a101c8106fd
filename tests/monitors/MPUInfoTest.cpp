#include "MPUInfo.h"
#include "MonitorTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A /proc/stat text: one line per processor of user nice system idle iowait irq softirq, then
// its number (by default its place), then steal.
QByteArray statText(const QList<QList<quint64>>& processors)
{
    QByteArray text = "cpu  1 2 3 4 5 6 7 0 0 0\n";
    for (int i = 0; i < processors.size(); ++i) {
        text += "cpu" + QByteArray::number(processors[i].value(7, quint64(i)));
        for (int f = 0; f < 7; ++f)
            text += ' ' + QByteArray::number(processors[i].value(f));
        text += ' ' + QByteArray::number(processors[i].value(8)) + " 0 0\n";
    }
    return text + "intr 12345 0 0\nctxt 999\n";
}

class MPUInfoTest : public ::testing::Test
{
protected:
    void setStat(const QByteArray& text) { MonitorTest::writeFile(m_root.path(), QStringLiteral("proc/stat"), text); }
    QString root() const { return m_root.path(); }

    static double share(const QVariantMap& processor, const char* key)
    {
        return processor.value(QString::fromLatin1(key)).toDouble();
    }

    QTemporaryDir m_root;
};

TEST_F(MPUInfoTest, FirstSampleStoresCountersOnlyAndSharesFollowFromDeltas)
{
    // user nice system idle iowait irq softirq
    setStat(statText({{100, 10, 50, 800, 40, 5, 5}, {0, 0, 0, 0, 0, 0, 0}}));
    MPUInfo info(root());
    ASSERT_EQ(info.cluster().size(), 2);
    const QVariantMap& cpu0 = info.cluster()[0];
    EXPECT_EQ(cpu0.value("info").toByteArray(), QByteArray("cpu0"));
    EXPECT_EQ(cpu0.value("oldLoad.0").toLongLong(), 100);
    EXPECT_EQ(cpu0.value("oldLoad.1").toLongLong(), 60);  // system with irq and softirq
    EXPECT_EQ(cpu0.value("oldLoad.2").toLongLong(), 840); // idle with iowait
    EXPECT_EQ(cpu0.value("oldLoad.3").toLongLong(), 10);
    EXPECT_FALSE(cpu0.contains("load.user"));

    setStat(statText({{130, 20, 60, 830, 50, 10, 0}, {25, 25, 25, 25, 0, 0, 0}}));
    const MPUInfoCluster& cluster = info.getMPULoad();
    EXPECT_EQ(&cluster, &info.cluster()); // the same list, updated in place
    // cpu0: user 30, system 10+5-5 = 10, idle 30+10 = 40, nice 10: total 90.
    EXPECT_DOUBLE_EQ(share(cluster[0], "load.user"), 30.0 / 90);
    EXPECT_DOUBLE_EQ(share(cluster[0], "load.kernel"), 10.0 / 90);
    EXPECT_DOUBLE_EQ(share(cluster[0], "load.idle"), 40.0 / 90);
    EXPECT_DOUBLE_EQ(share(cluster[0], "load.nice"), 10.0 / 90);
    for (const QVariantMap& cpu : cluster) {
        const double sum = share(cpu, "load.user") + share(cpu, "load.kernel") + share(cpu, "load.idle") + share(cpu, "load.nice");
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
}

// On a virtual machine the host takes time (steal); mpstat counts it in the total, and so do the
// shares, stolen ticks standing with the kernel's.
TEST_F(MPUInfoTest, StolenTimeIsCountedAsTheKernelsShare)
{
    // user nice system idle iowait irq softirq, number, steal
    setStat(statText({{100, 0, 100, 100, 0, 0, 0, 0, 1000}}));
    MPUInfo info(root());
    EXPECT_EQ(info.cluster()[0].value("oldLoad.1").toLongLong(), 1100);
    // 20 user, 10 system, 30 idle, 40 stolen: 100 ticks.
    setStat(statText({{120, 0, 110, 130, 0, 0, 0, 0, 1040}}));
    const QVariantMap& cpu = info.getMPULoad()[0];
    EXPECT_DOUBLE_EQ(share(cpu, "load.user"), 0.20);
    EXPECT_DOUBLE_EQ(share(cpu, "load.kernel"), 0.50);
    EXPECT_DOUBLE_EQ(share(cpu, "load.idle"), 0.30);
    EXPECT_DOUBLE_EQ(share(cpu, "load.nice"), 0.0);
}

TEST_F(MPUInfoTest, ZeroAndBackwardTicksGiveLoadZeroNeverNaN)
{
    setStat(statText({{1000, 0, 1000, 1000, 0, 0, 0}}));
    MPUInfo info(root());
    struct Case
    {
        const char* what;
        QList<quint64> counters;
    } cases[] = {
        {"no time passed", {1000, 0, 1000, 1000, 0, 0, 0}},
        {"one counter went back", {2000, 0, 999, 3000, 0, 0, 0}},
        {"all counters went back", {10, 0, 5, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setStat(statText({c.counters}));
        const QVariantMap& cpu = info.getMPULoad()[0];
        for (const char* key : {"load.user", "load.kernel", "load.idle", "load.nice"}) {
            EXPECT_FALSE(std::isnan(share(cpu, key))) << key;
            EXPECT_EQ(share(cpu, key), 0.0) << key;
        }
    }
    // The counters of the backwards tick are the base of the next one.
    setStat(statText({{20, 0, 5, 11, 0, 0, 0}}));
    EXPECT_DOUBLE_EQ(share(info.getMPULoad()[0], "load.user"), 0.5);
}

TEST_F(MPUInfoTest, CountersBeyond32BitsGiveTheirTrueDifference)
{
    const quint64 big = (quint64(1) << 32) - 10;
    setStat(statText({{big, 0, 0, big, 0, 0, 0}}));
    MPUInfo info(root());
    setStat(statText({{big + 30, 0, 0, big + 10, 0, 0, 0}}));
    const QVariantMap& cpu = info.getMPULoad()[0];
    EXPECT_DOUBLE_EQ(share(cpu, "load.user"), 0.75);
    EXPECT_DOUBLE_EQ(share(cpu, "load.idle"), 0.25);
    EXPECT_EQ(cpu.value("oldLoad.0").toLongLong(), qint64(big + 30));
}

TEST_F(MPUInfoTest, ProcessorsComingAndGoingKeepTheirDictionaries)
{
    setStat(statText({{10, 0, 10, 10, 0, 0, 0, 0}, {10, 0, 10, 10, 0, 0, 0, 2}}));
    MPUInfo info(root());
    ASSERT_EQ(info.cluster().size(), 2);

    // cpu1 appears, cpu2 goes off line.
    setStat(statText({{20, 0, 10, 10, 0, 0, 0, 0}, {50, 0, 50, 50, 0, 0, 0, 1}}));
    const MPUInfoCluster& cluster = info.getMPULoad();
    ASSERT_EQ(cluster.size(), 3);
    EXPECT_DOUBLE_EQ(share(cluster[0], "load.user"), 1.0);
    EXPECT_EQ(cluster[1].value("info").toByteArray(), QByteArray("cpu2"));
    EXPECT_EQ(share(cluster[1], "load.user") + share(cluster[1], "load.idle"), 0.0);
    EXPECT_EQ(cluster[2].value("info").toByteArray(), QByteArray("cpu1"));
    EXPECT_FALSE(cluster[2].contains("load.user")); // counters only, shares from the next sample

    setStat(statText({{20, 0, 10, 10, 0, 0, 0, 0}, {60, 0, 50, 60, 0, 0, 0, 1}, {11, 0, 10, 11, 0, 0, 0, 2}}));
    info.getMPULoad();
    EXPECT_DOUBLE_EQ(share(cluster[2], "load.user"), 0.5);
    EXPECT_DOUBLE_EQ(share(cluster[1], "load.user"), 0.5); // back on line from its old counters
}

TEST_F(MPUInfoTest, DamagedOrMissingStatNeverStopsTheSampler)
{
    const QByteArray damaged =
        "cpu0 1 2 3\n"                 // too few fields: skipped
        "cpu1 a b c d e f g\n"          // not numbers: skipped
        "cpuX 1 2 3 4 5 6 7\n"          // no number: skipped
        "cpu99999999999 1 2 3 4 5 6 7\n" // no such processor: skipped
        "cpu3 1 2 3 4\n"                 // old kernels without iowait and irq: accepted
        "\xff\xfe garbage\n";
    setStat(damaged);
    MPUInfo info(root());
    ASSERT_EQ(info.cluster().size(), 1);
    EXPECT_EQ(info.cluster()[0].value("info").toByteArray(), QByteArray("cpu3"));

    QTemporaryDir empty;
    MPUInfo none(empty.path());
    EXPECT_TRUE(none.cluster().isEmpty());
    EXPECT_TRUE(none.getMPULoad().isEmpty());
}

TEST_F(MPUInfoTest, TemperatureSamplesLeaveTheLoadKeysAbsent)
{
    setStat(statText({{1, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0}}));
    MonitorTest::writeFile(root(), "sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
    MonitorTest::writeFile(root(), "sys/class/thermal/thermal_zone0/temp", "47600\n");
    MPUInfo info(root());
    setStat(statText({{5, 0, 5, 5, 0, 0, 0}, {5, 0, 5, 5, 0, 0, 0}}));
    const MPUInfoCluster& cluster = info.getMPUTemp();
    for (const QVariantMap& cpu : cluster) {
        EXPECT_EQ(cpu.value("temperature").toInt(), 48); // every processor carries the same value
        EXPECT_FALSE(cpu.contains("load.user"));
        EXPECT_FALSE(cpu.contains("load.idle"));
    }
}

} // namespace
