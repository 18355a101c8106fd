#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One dictionary per processor, in the order of the processor numbers. The list object lives as
// long as its sampler and every sample updates it in place, so a module may keep a reference.
//   "info"              the processor's name as the kernel lists it ("cpu0"), as bytes
//   "oldLoad.0".."3"    its counters of the last sample: user, system, idle, nice (qint64)
//   "temperature"       the hottest processor sensor in whole degrees Celsius; absent: no sensor
//   "load.user", "load.kernel", "load.idle", "load.nice"
//                       shares of the time since the previous load sample (double), present
//                       only once a load sample has been taken
using MPUInfoCluster = QList<QVariantMap>;

// Samples the processors from <root>/proc/stat and their temperature from <root>/sys (root is
// "/" on a running system; tests hand it a fixture folder).
// Main thread only.
class MPUInfo
{
public:
    explicit MPUInfo(const QString& root = QStringLiteral("/"));

    const MPUInfoCluster& cluster() const { return m_cluster; }
    // Takes a load sample and updates the shares.
    const MPUInfoCluster& getMPULoad();
    // Takes a temperature sample.
    const MPUInfoCluster& getMPUTemp();

    // The counters of one processor line: user, system (with irq, softirq and steal), idle (with
    // iowait), nice. Steal, the time a virtual machine's host gave to others, counts as system:
    // the processor was busy and not ours, so the shares add up as mpstat's do (its %steal
    // inside load.kernel) and a stolen tick never reads as idle.
    struct Counters
    {
        int number = -1;
        QByteArray name;
        quint64 ticks[4] = {0, 0, 0, 0};
    };
    // The per-processor lines of a /proc/stat text, in their order; a malformed line is skipped.
    static QList<Counters> parseStat(const QByteArray& text);

private:
    std::optional<QList<Counters>> readStat();
    static void storeCounters(QVariantMap& processor, const Counters& counters);

    QString m_root;
    MPUInfoCluster m_cluster;
    bool m_reportedFailure = false;
};
