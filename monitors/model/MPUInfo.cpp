/*
 * Turns the kernel's running tick counters into each processor's share of time between two load
 * samples. The constructor stores the first counters and the temperature; each getMPULoad() then
 * parses the file again, divides the differences by their sum and stores the new counters for the
 * next call. Temperature is sampled separately and written to all processors alike. Both samplers
 * change the same cluster in place, which is why callers can hold on to the reference.
 */
#include "MPUInfo.h"

#include "ProcessorTemperature.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtDebug>

namespace {

// /proc/stat of a machine with thousands of processors stays far below this.
constexpr qint64 kMaxStatBytes = 16 * 1024 * 1024;
// More processors than any kernel configures.
constexpr int kMaxProcessors = 8192;

// The position in this array is the index into Counters::ticks: user, system, idle, nice. Writing
// and reading the old counters both rely on that order.
const QString kOldLoadKeys[4] = {QStringLiteral("oldLoad.0"), QStringLiteral("oldLoad.1"),
                                 QStringLiteral("oldLoad.2"), QStringLiteral("oldLoad.3")};
const QString kInfoKey = QStringLiteral("info");
const QString kTemperatureKey = QStringLiteral("temperature");
const QString kLoadUser = QStringLiteral("load.user");
const QString kLoadKernel = QStringLiteral("load.kernel");
const QString kLoadIdle = QStringLiteral("load.idle");
const QString kLoadNice = QStringLiteral("load.nice");

// The number behind the three letters of the stored name, so "cpu12" gives 12; -1 when no number
// can be read.
int processorNumber(const QVariantMap& processor)
{
    const QByteArray name = processor.value(kInfoKey).toByteArray();
    bool ok = false;
    const int number = name.mid(3).toInt(&ok);
    return ok ? number : -1;
}

void setShares(QVariantMap& processor, double user, double kernel, double idle, double nice)
{
    processor.insert(kLoadUser, user);
    processor.insert(kLoadKernel, kernel);
    processor.insert(kLoadIdle, idle);
    processor.insert(kLoadNice, nice);
}

} // namespace

MPUInfo::MPUInfo(const QString& root) : m_root(root)
{
    if (const auto counters = readStat()) {
        for (const Counters& c : *counters) {
            QVariantMap processor;
            processor.insert(kInfoKey, c.name);
            storeCounters(processor, c);
            m_cluster.append(processor);
        }
    }
    getMPUTemp();
}

QList<MPUInfo::Counters> MPUInfo::parseStat(const QByteArray& text)
{
    QList<Counters> result;
    for (const QByteArray& line : text.split('\n')) {
        // The digit test drops the "cpu" line that sums up all processors, since a space follows
        // its name.
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        Counters c;
        c.name = fields[0];
        c.number = c.name.mid(3).toInt(&ok);
        // A name and at least the four counters up to idle are required; the later ones may be
        // absent.
        if (!ok || c.number < 0 || c.number >= kMaxProcessors || fields.size() < 5)
            continue;
        // user nice system idle iowait irq softirq steal ...; absent trailing fields count as 0.
        // guest and guest_nice are already inside user and nice.
        quint64 v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
            v[i] = fields[i + 1].toULongLong(&ok);
            if (!ok)
                break;
        }
        if (!ok)
            continue;
        // Counters 100 5 30 800 20 1 4 0 become user 100, system 30+1+4+0 = 35, idle 800+20 = 820
        // and nice 5.
        c.ticks[0] = v[0];
        c.ticks[1] = v[2] + v[5] + v[6] + v[7];
        c.ticks[2] = v[3] + v[4];
        c.ticks[3] = v[1];
        if (result.size() >= kMaxProcessors)
            break;
        result.append(c);
    }
    return result;
}

std::optional<QList<MPUInfo::Counters>> MPUInfo::readStat()
{
    const QString path = m_root + QStringLiteral("/proc/stat");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Reported once: a sampler that cannot read keeps its last values and the host goes on.
        if (!m_reportedFailure)
            qWarning().noquote() << "host_processor_info error:" << path << "-" << file.errorString();
        m_reportedFailure = true;
        return std::nullopt;
    }
    return parseStat(file.read(kMaxStatBytes));
}

void MPUInfo::storeCounters(QVariantMap& processor, const Counters& counters)
{
    for (int i = 0; i < 4; ++i)
        processor.insert(kOldLoadKeys[i], static_cast<qint64>(counters.ticks[i]));
}

const MPUInfoCluster& MPUInfo::getMPULoad()
{
    // When the file cannot be read the cluster stays untouched, old counters included, so the next
    // good sample covers the whole time since the last one that worked.
    const auto sample = readStat();
    if (!sample)
        return m_cluster;
    // The pointers refer into the sample, which must stay alive and unchanged until the function
    // ends.
    QHash<int, const Counters*> byNumber;
    for (const Counters& c : *sample)
        byNumber.insert(c.number, &c);

    QSet<int> known;
    for (QVariantMap& processor : m_cluster) {
        const int number = processorNumber(processor);
        known.insert(number);
        const Counters* now = byNumber.value(number);
        if (!now) {
            // Taken off line: no time of its own in this tick.
            setShares(processor, 0, 0, 0, 0);
            // The old counters are left as they were, so a processor that returns is measured
            // against its last sample before it went.
            continue;
        }
        quint64 delta[4];
        bool backwards = false;
        for (int i = 0; i < 4; ++i) {
            const quint64 old = static_cast<quint64>(processor.value(kOldLoadKeys[i]).toLongLong());
            backwards = backwards || now->ticks[i] < old;
            // If a counter went back this unsigned difference wraps to a huge number; the
            // backwards flag keeps it from being used.
            delta[i] = now->ticks[i] - old;
        }
        const quint64 total = delta[0] + delta[1] + delta[2] + delta[3];
        // Counters that went back (a processor reset, a wrap) or no time passed: load 0, never NaN.
        if (backwards || total == 0) {
            setShares(processor, 0, 0, 0, 0);
        } else {
            // Differences of 30, 10, 60 and 0 ticks have a total of 100 and give the shares 0.3,
            // 0.1, 0.6 and 0.
            const double t = static_cast<double>(total);
            setShares(processor, delta[0] / t, delta[1] / t, delta[2] / t, delta[3] / t);
        }
        // Stored even when the shares were set to 0, so counters that restarted give a usable
        // difference at the next sample.
        storeCounters(processor, *now);
    }
    // A processor that came on line: its counters now, its shares from the next sample.
    for (const Counters& c : *sample) {
        if (known.contains(c.number))
            continue;
        QVariantMap processor;
        processor.insert(kInfoKey, c.name);
        storeCounters(processor, c);
        // The temperature is the same for all processors, so the first one's value serves until
        // getMPUTemp() runs again.
        if (!m_cluster.isEmpty() && m_cluster.first().contains(kTemperatureKey))
            processor.insert(kTemperatureKey, m_cluster.first().value(kTemperatureKey));
        m_cluster.append(processor);
    }
    return m_cluster;
}

// Without a reading the key is removed rather than left, so an old temperature is not taken for a
// current one.
const MPUInfoCluster& MPUInfo::getMPUTemp()
{
    const std::optional<int> temperature = ProcessorTemperature::hottest(m_root);
    for (QVariantMap& processor : m_cluster) {
        if (temperature)
            processor.insert(kTemperatureKey, *temperature);
        else
            processor.remove(kTemperatureKey);
    }
    return m_cluster;
}
