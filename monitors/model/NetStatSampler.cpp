/*
 * Turns the kernel's running network counters into amounts per period. Construction takes a first
 * reading; each sample() reads again, subtracts the totals kept from the last good reading and
 * writes the differences into one dictionary that readers can hold on to. How long a period lasts
 * depends on how often sample() is called.
 */
#include "NetStatSampler.h"

#include <QFile>
#include <QList>

#include <limits>

namespace {

constexpr qint64 kMaxNetDevBytes = 4 * 1024 * 1024;

// A total that fell, say from 5000 to 3000 after an interface went away, gives 0 instead of a huge
// unsigned wrap. Differences too large for qint64 are capped at its maximum.
qint64 delta(quint64 now, quint64 before)
{
    if (now < before)
        return 0;
    const quint64 d = now - before;
    return d > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                         : static_cast<qint64>(d);
}

} // namespace

NetStatSampler::NetStatSampler(const QString& root) : m_root(root)
{
    // All keys exist from the start, so a module reading before the first sample finds zeros.
    for (const char* key : {"in_packets", "in_errors", "in_bytes", "out_packets", "out_errors", "out_bytes", "out_colls"})
        m_netStat.insert(QString::fromLatin1(key), qint64(0));
    m_last = read();
}

std::optional<NetStatSampler::Totals> NetStatSampler::parse(const QByteArray& text)
{
    Totals totals;
    bool any = false;
    for (const QByteArray& line : text.split('\n')) {
        // The file's two heading lines have no colon and drop out here.
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        // Runs of padding spaces are collapsed first, as each would otherwise split into empty
        // fields.
        const QList<QByteArray> f = line.mid(colon + 1).simplified().split(' ');
        // Receive: bytes packets errs drop fifo frame compressed multicast;
        // transmit: bytes packets errs drop fifo colls carrier compressed.
        if (name.isEmpty() || f.size() < 16)
            continue;
        quint64 v[16];
        bool ok = true;
        for (int i = 0; i < 16 && ok; ++i)
            v[i] = f[i].toULongLong(&ok);
        if (!ok)
            continue;
        // Set before the loopback is skipped: a machine with only "lo" has valid totals of 0, not
        // a failed reading.
        any = true;
        if (name == "lo")
            continue;
        totals.inBytes += v[0];
        totals.inPackets += v[1];
        totals.inErrors += v[2];
        totals.outBytes += v[8];
        totals.outPackets += v[9];
        totals.outErrors += v[10];
        totals.outColls += v[13];
    }
    if (!any)
        return std::nullopt;
    return totals;
}

std::optional<NetStatSampler::Totals> NetStatSampler::read()
{
    QFile file(m_root + QStringLiteral("/proc/net/dev"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.read(kMaxNetDevBytes));
}

const QVariantMap& NetStatSampler::sample()
{
    const std::optional<Totals> now = read();
    // After a failed read the old amounts and totals stay, so the next good sample covers the
    // whole gap.
    if (!now)
        return m_netStat;
    // With no earlier reading the current one is compared with itself, which gives zeros instead
    // of the totals since boot.
    const Totals before = m_last.value_or(*now);
    m_netStat.insert(QStringLiteral("in_bytes"), delta(now->inBytes, before.inBytes));
    m_netStat.insert(QStringLiteral("in_packets"), delta(now->inPackets, before.inPackets));
    m_netStat.insert(QStringLiteral("in_errors"), delta(now->inErrors, before.inErrors));
    m_netStat.insert(QStringLiteral("out_bytes"), delta(now->outBytes, before.outBytes));
    m_netStat.insert(QStringLiteral("out_packets"), delta(now->outPackets, before.outPackets));
    m_netStat.insert(QStringLiteral("out_errors"), delta(now->outErrors, before.outErrors));
    m_netStat.insert(QStringLiteral("out_colls"), delta(now->outColls, before.outColls));
    m_last = now;
    return m_netStat;
}
